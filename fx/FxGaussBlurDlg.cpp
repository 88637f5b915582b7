/*
 * Shows the blur radius as a slider and a whole-number box and passes changes of either to one
 * helper, which works on the effect's sigma. The slider's handler is found by name through the
 * method table, while the box is created in code and gets its handler directly.
 */
#include "FxGaussBlurDlg.h"

#include "FxGaussBlur.h"

namespace {

const panelkit::FormSpec kForm = {"Gauß´scher Weichzeichner",
                                  210,
                                  53,
                                  {{"RadiusLabel", 16, 8, 49921}},
                                  {{"ValueBar", 0, 24, 161, 25, 1, 100, 2, 16, 5, "ValueBarChange"}}};

}  // namespace

PANELKIT_REGISTER_FORM("TFXGAUSSBLURDLG", kForm, TFxGaussBlurDlg::methods());

const TMethodTable& TFxGaussBlurDlg::methods()
{
    static const TMethodTable table = TMethodTable().Add("ValueBarChange", &TFxGaussBlurDlg::ValueBarChange);
    return table;
}

TFxGaussBlurDlg::TFxGaussBlurDlg(FxGaussBlur* effect) : InternEffectPanel(effect, "TFXGAUSSBLURDLG")
{
    ValueBar = Published<TTrackBar>(this, "ValueBar");
    // The range 1 to 100 and the start value 2 repeat those of the bar and of the effect's integer
    // table.
    ValueEdit = panelkit::addIntEdit(this, {"ValueEdit", 168, 24, 33, 21, 1, 100, 2, 0});
    ValueEdit->OnChange = TNotifyEvent(this, &TFxGaussBlurDlg::ValueEditChange);
    // Bound only now, as the helper needs both controls to exist.
    m_value = panelkit::BarEdit(this, ValueBar, ValueEdit);
    panelkit::removeSelRanges(this);
}

FxGaussBlur* TFxGaussBlurDlg::fx() const
{
    return static_cast<FxGaussBlur*>(effect);
}

void TFxGaussBlurDlg::updateControls()
{
    m_value.show(fx()->sigma);
}

void TFxGaussBlurDlg::ValueBarChange(TObject*)
{
    m_value.barChanged(fx()->sigma);
}

void TFxGaussBlurDlg::ValueEditChange(TObject*)
{
    m_value.editChanged(fx()->sigma);
}
