/*
 * Keeps two parameters of the effect in step with two pairs of bar and edit. The bars come from
 * the registered form, the edits are added in the constructor, and a BarEdit joins each pair; the
 * handlers merely pass the matching effect member to it.
 */
#include "FxUnsharpMaskDlg.h"

#include "FxUnsharpMask.h"

namespace {

// The limits 1..30 and 0..255 stand here, in the constructor's edits and in the effect's
// paramTable; change them together.
const panelkit::FormSpec kForm = {"Unscharfmaske",
                                  208,
                                  83,
                                  {{"Label1", 12, 2, 49921, true}, {"Label2", 12, 40, 49541, true}},
                                  {{"ValueBar", 0, 16, 177, 25, 1, 30, 2, 16, 2, "ValueBarChange"},
                                   {"ThresBar", 0, 56, 177, 25, 0, 255, 0, 0, 16, "ThresBarChange"}}};

}  // namespace

PANELKIT_REGISTER_FORM("TFXUNSHARPMASKDLG", kForm, TFxUnsharpMaskDlg::methods());

const TMethodTable& TFxUnsharpMaskDlg::methods()
{
    // Just the bar handlers are listed, because the form names them by string; the edits get
    // theirs by direct assignment.
    static const TMethodTable table = TMethodTable()
                                          .Add("ValueBarChange", &TFxUnsharpMaskDlg::ValueBarChange)
                                          .Add("ThresBarChange", &TFxUnsharpMaskDlg::ThresBarChange);
    return table;
}

TFxUnsharpMaskDlg::TFxUnsharpMaskDlg(FxUnsharpMask* effect) : InternEffectPanel(effect, "TFXUNSHARPMASKDLG")
{
    ValueBar = Published<TTrackBar>(this, "ValueBar");
    ThresBar = Published<TTrackBar>(this, "ThresBar");
    ValueEdit = panelkit::addIntEdit(this, {"ValueEdit", 176, 16, 29, 21, 1, 30, 2, 2});
    ValueEdit->OnChange = TNotifyEvent(this, &TFxUnsharpMaskDlg::ValueEditChange);
    ThresEdit = panelkit::addIntEdit(this, {"ThresEdit", 176, 56, 29, 21, 0, 255, 0, 3});
    ThresEdit->OnChange = TNotifyEvent(this, &TFxUnsharpMaskDlg::ThresEditChange);
    // The pairs take the control pointers, so bars and edits must exist by now.
    m_value = panelkit::BarEdit(this, ValueBar, ValueEdit);
    m_thres = panelkit::BarEdit(this, ThresBar, ThresEdit);
    panelkit::removeSelRanges(this);
}

FxUnsharpMask* TFxUnsharpMaskDlg::fx() const
{
    // Holds because the constructor accepts nothing but an FxUnsharpMask.
    return static_cast<FxUnsharpMask*>(effect);
}

void TFxUnsharpMaskDlg::updateControls()
{
    m_value.show(fx()->sigma);
    m_thres.show(fx()->threshold);
}

void TFxUnsharpMaskDlg::ValueBarChange(TObject*)
{
    m_value.barChanged(fx()->sigma);
}

void TFxUnsharpMaskDlg::ValueEditChange(TObject*)
{
    m_value.editChanged(fx()->sigma);
}

void TFxUnsharpMaskDlg::ThresBarChange(TObject*)
{
    m_thres.barChanged(fx()->threshold);
}

void TFxUnsharpMaskDlg::ThresEditChange(TObject*)
{
    m_thres.editChanged(fx()->threshold);
}
