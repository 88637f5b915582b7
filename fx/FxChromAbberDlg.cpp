/*
 * Ties one bar and one integer edit to the effect's value. The form spec describes the bar, the
 * constructor adds the edit and joins both in m_value, and the handlers and updateControls merely
 * pass the effect's field to that pair.
 */
#include "FxChromAbberDlg.h"

#include "FxChromAbber.h"

namespace {

// The label on the edit's row, the bar below them (places of our choosing).
const panelkit::FormSpec kForm = {"",
                                  208,
                                  60,
                                  {{"Label1", 8, 12, 50195, true}},
                                  {{"ValBar", 0, 32, 208, 25, -100, 100, 0, 0, 16, "ValBarChange"}},
                                  49350};

}  // namespace

// The class name string must be the same one the constructor hands to InternEffectPanel.
PANELKIT_REGISTER_FORM("TFXCHROMABBERDLG", kForm, TFxChromAbberDlg::methods());

const TMethodTable& TFxChromAbberDlg::methods()
{
    static const TMethodTable table = TMethodTable().Add("ValBarChange", &TFxChromAbberDlg::ValBarChange);
    return table;
}

TFxChromAbberDlg::TFxChromAbberDlg(FxChromAbber* effect) : InternEffectPanel(effect, "TFXCHROMABBERDLG")
{
    ValBar = Published<TTrackBar>(this, "ValBar");
    // The range repeats that of ValBar in the form spec and the limits in apply; change them
    // together.
    ValEdit = panelkit::addIntEdit(this, {"ValEdit", 168, 8, 29, 21, -100, 100, 0, 1});
    ValEdit->OnChange = TNotifyEvent(this, &TFxChromAbberDlg::ValEditChange);
    m_value = panelkit::BarEdit(this, ValBar, ValEdit);
    panelkit::removeSelRanges(this);
}

FxChromAbber* TFxChromAbberDlg::fx() const
{
    // The cast is unchecked and relies on the constructor taking only an FxChromAbber.
    return static_cast<FxChromAbber*>(effect);
}

void TFxChromAbberDlg::updateControls()
{
    m_value.show(fx()->value);
}

void TFxChromAbberDlg::ValBarChange(TObject*)
{
    m_value.barChanged(fx()->value);
}

void TFxChromAbberDlg::ValEditChange(TObject*)
{
    m_value.editChanged(fx()->value);
}
