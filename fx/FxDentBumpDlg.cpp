/*
 * Connects the controls of the panel with the fields of the FxDentBump it was built for.
 * updateControls carries the effect's values to the controls, and the handlers pass the matching
 * field to panelkit when a control changes. The bar and the box come from the form description,
 * while the number edit is created in the constructor.
 */
#include "FxDentBumpDlg.h"

#include "FxDentBump.h"

namespace {

// The labels over the bar's two ends, the box below (places of our choosing).
const panelkit::FormSpec kForm = {"",
                                  210,
                                  78,
                                  {{"Label1", 0, 6, 49292}, {"Label2", 169, 6, 49368, false, true}},
                                  {{"FaktorBar", 0, 22, 169, 25, -100, 100, 0, 10, 10, "FaktorBarChange"}},
                                  49369,
                                  {{"HQBox", 8, 54, 150, 17, 49578, "HQBoxClick"}}};

}  // namespace

// The form name must equal the one the constructor passes to InternEffectPanel, and the handler
// names in kForm must match those in methods().
PANELKIT_REGISTER_FORM("TFXDENTBUMPDLG", kForm, TFxDentBumpDlg::methods());

const TMethodTable& TFxDentBumpDlg::methods()
{
    static const TMethodTable table = TMethodTable()
                                          .Add("FaktorBarChange", &TFxDentBumpDlg::FaktorBarChange)
                                          .Add("HQBoxClick", &TFxDentBumpDlg::HQBoxClick);
    return table;
}

TFxDentBumpDlg::TFxDentBumpDlg(FxDentBump* effect) : InternEffectPanel(effect, "TFXDENTBUMPDLG")
{
    FaktorBar = Published<TTrackBar>(this, "FaktorBar");
    HQBox = Published<TCheckBox>(this, "HQBox");
    FaktorEdit = panelkit::addIntEdit(this, {"FaktorEdit", 176, 24, 33, 21, -100, 100, 0, 1});
    // The edit is not part of kForm, so its handler is attached here and has no entry in
    // methods().
    FaktorEdit->OnChange = TNotifyEvent(this, &TFxDentBumpDlg::FaktorEditChange);
    // BarEdit ties the two controls together, so both pointers must be set before this.
    m_factor = panelkit::BarEdit(this, FaktorBar, FaktorEdit);
    panelkit::removeSelRanges(this);
}

FxDentBump* TFxDentBumpDlg::fx() const
{
    // The cast is unchecked; it holds because the constructor accepts only an FxDentBump.
    return static_cast<FxDentBump*>(effect);
}

void TFxDentBumpDlg::updateControls()
{
    m_factor.show(fx()->factor);
    HQBox->SetChecked(fx()->highQuality);
}

void TFxDentBumpDlg::FaktorBarChange(TObject*)
{
    m_factor.barChanged(fx()->factor);
}

void TFxDentBumpDlg::FaktorEditChange(TObject*)
{
    m_factor.editChanged(fx()->factor);
}

void TFxDentBumpDlg::HQBoxClick(TObject*)
{
    panelkit::boxClicked(this, HQBox, fx()->highQuality);
}
