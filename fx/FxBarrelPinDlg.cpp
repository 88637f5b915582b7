/*
 * Connects the panel's controls with the fields of a barrel effect. The bar and the check box come
 * from the form description, while the number field and the colour button are created in the
 * constructor. Events pass the effect's fields to panelkit helpers, and updateControls goes the
 * other way, from the fields to the controls.
 */
#include "FxBarrelPinDlg.h"

#include "FxBarrelPin.h"

namespace {

// The strength's label right-aligned over the bar's left part, the box
// below the bar, the background's label right-aligned before its button
// (places of our choosing).
const panelkit::FormSpec kForm = {"",
                                  208,
                                  102,
                                  {{"Label5", 60, 4, 50195, true, true}, {"Label7", 92, 78, 49568, false, true}},
                                  {{"HorzBar", 0, 20, 165, 25, -100, 100, 0, 10, 10, "HorzBarChange"}},
                                  50086,
                                  {{"BorderBox", 8, 50, 185, 17, 49928, "BorderBoxClick"}}};

}  // namespace

// The name must equal the one the constructor hands to InternEffectPanel.
PANELKIT_REGISTER_FORM("TFXBARRELPINDLG", kForm, TFxBarrelPinDlg::methods());

const TMethodTable& TFxBarrelPinDlg::methods()
{
    // The strings must match the handler names in kForm. The controls made in code are missing
    // here because the constructor assigns their handlers directly.
    static const TMethodTable table = TMethodTable()
                                          .Add("HorzBarChange", &TFxBarrelPinDlg::HorzBarChange)
                                          .Add("BorderBoxClick", &TFxBarrelPinDlg::BorderBoxClick);
    return table;
}

TFxBarrelPinDlg::TFxBarrelPinDlg(FxBarrelPin* effect) : InternEffectPanel(effect, "TFXBARRELPINDLG")
{
    // Both lookups go by the control names in kForm, so a rename there has to be repeated here.
    HorzBar = Published<TTrackBar>(this, "HorzBar");
    BorderBox = Published<TCheckBox>(this, "BorderBox");
    HorzEdit = panelkit::addIntEdit(this, {"HorzEdit", 168, 20, 33, 21, -100, 100, 0, 1});
    HorzEdit->OnChange = TNotifyEvent(this, &TFxBarrelPinDlg::HorzEditChange);
    BackButton = panelkit::addColorButton(this, {"BackButton", 100, 73, 29, 21, 3});
    BackButton->OnClick = TNotifyEvent(this, &TFxBarrelPinDlg::BackButtonClick);
    // Built last, as it takes the pointers of both the bar and its number field, which share the
    // range -100 to 100.
    m_value = panelkit::BarEdit(this, HorzBar, HorzEdit);
    panelkit::removeSelRanges(this);
}

FxBarrelPin* TFxBarrelPinDlg::fx() const
{
    // The cast holds because the constructor accepts nothing but an FxBarrelPin.
    return static_cast<FxBarrelPin*>(effect);
}

void TFxBarrelPinDlg::updateControls()
{
    m_value.show(fx()->value);
    BorderBox->SetChecked(fx()->avoidBorders);
    panelkit::showColor(this, BackButton, uint32_t(fx()->color));
}

void TFxBarrelPinDlg::HorzBarChange(TObject*)
{
    m_value.barChanged(fx()->value);
}

void TFxBarrelPinDlg::HorzEditChange(TObject*)
{
    m_value.editChanged(fx()->value);
}

void TFxBarrelPinDlg::BorderBoxClick(TObject*)
{
    panelkit::boxClicked(this, BorderBox, fx()->avoidBorders);
}

void TFxBarrelPinDlg::BackButtonClick(TObject*)
{
    panelkit::pickColorInto(this, fx()->color);
}
