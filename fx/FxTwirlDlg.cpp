/*
 * Shows the twist factor on a track bar and writes moves of the bar back to the effect. The form
 * data, the method table and the Published lookup are tied together by strings, so a control or
 * handler must be renamed in all of them.
 */
#include "FxTwirlDlg.h"

#include "FxTwirl.h"

namespace {

// The two labels over the bar's ends (places of our choosing).
const panelkit::FormSpec kForm = {"",
                                  208,
                                  59,
                                  {{"Label1", 8, 6, 49695}, {"Label2", 200, 6, 49947, false, true}},
                                  {{"FaktorBar", 0, 24, 208, 25, -500, 500, 0, 10, 50, "FaktorBarChange"}},
                                  50194};

}  // namespace

PANELKIT_REGISTER_FORM("TFXTWIRLDLG", kForm, TFxTwirlDlg::methods());

const TMethodTable& TFxTwirlDlg::methods()
{
    static const TMethodTable table = TMethodTable().Add("FaktorBarChange", &TFxTwirlDlg::FaktorBarChange);
    return table;
}

TFxTwirlDlg::TFxTwirlDlg(FxTwirl* effect) : InternEffectPanel(effect, "TFXTWIRLDLG")
{
    FaktorBar = Published<TTrackBar>(this, "FaktorBar");
    panelkit::removeSelRanges(this);
}

FxTwirl* TFxTwirlDlg::fx() const
{
    // The cast holds because the constructor accepts nothing but an FxTwirl.
    return static_cast<FxTwirl*>(effect);
}

void TFxTwirlDlg::updateControls()
{
    FaktorBar->SetPosition(fx()->factor);
}

void TFxTwirlDlg::FaktorBarChange(TObject*)
{
    // Without this test, filling the panel could report a change the user did not make.
    if (panelkit::filling(this))
        return;
    fx()->factor = FaktorBar->GetPosition();
    notifyChanged();
}
