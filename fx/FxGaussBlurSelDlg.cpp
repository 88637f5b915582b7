/*
 * Offers radius and threshold of the selective blur, each as a slider with a whole-number box.
 * Every pair is held by its own helper object, and the handlers only pick the helper and the
 * effect field that belong together. Sliders reach their handlers by name through the method
 * table, boxes through OnChange set in the constructor.
 */
#include "FxGaussBlurSelDlg.h"

#include "FxGaussBlurSel.h"

namespace {

// The bar ranges, 1 to 20 and 0 to 255, appear again in the edits below and in the effect's
// integer table; a change has to be made in all of them. The names must match the Published
// lookups and the entries of methods().
const panelkit::FormSpec kForm = {"Gauß´scher Weichzeichner (selektiv)",
                                  210,
                                  94,
                                  {{"Label1", 16, 4, 49921, true}, {"Label2", 16, 48, 49541, true}},
                                  {{"ValueBar", 4, 20, 165, 25, 1, 20, 2, 16, 1, "ValueBarChange"},
                                   {"ThresBar", 4, 64, 165, 25, 0, 255, 0, 0, 16, "ThresBarChange"}}};

}  // namespace

PANELKIT_REGISTER_FORM("TFXGAUSSBLURSELDLG", kForm, TFxGaussBlurSelDlg::methods());

const TMethodTable& TFxGaussBlurSelDlg::methods()
{
    static const TMethodTable table = TMethodTable()
                                          .Add("ValueBarChange", &TFxGaussBlurSelDlg::ValueBarChange)
                                          .Add("ThresBarChange", &TFxGaussBlurSelDlg::ThresBarChange);
    return table;
}

TFxGaussBlurSelDlg::TFxGaussBlurSelDlg(FxGaussBlurSel* effect) : InternEffectPanel(effect, "TFXGAUSSBLURSELDLG")
{
    ValueBar = Published<TTrackBar>(this, "ValueBar");
    ThresBar = Published<TTrackBar>(this, "ThresBar");
    ValueEdit = panelkit::addIntEdit(this, {"ValueEdit", 173, 20, 33, 21, 1, 20, 2, 1});
    ValueEdit->OnChange = TNotifyEvent(this, &TFxGaussBlurSelDlg::ValueEditChange);
    ThresEdit = panelkit::addIntEdit(this, {"ThresEdit", 173, 64, 33, 21, 0, 255, 0, 3});
    ThresEdit->OnChange = TNotifyEvent(this, &TFxGaussBlurSelDlg::ThresEditChange);
    // Each helper joins one bar to one edit, so both controls of a pair have to exist first.
    // Swapping the partners would make a radius change show up in the threshold box.
    m_value = panelkit::BarEdit(this, ValueBar, ValueEdit);
    m_thres = panelkit::BarEdit(this, ThresBar, ThresEdit);
    panelkit::removeSelRanges(this);
}

FxGaussBlurSel* TFxGaussBlurSelDlg::fx() const
{
    // The constructor accepts nothing but an FxGaussBlurSel, which is what makes this unchecked
    // cast valid.
    return static_cast<FxGaussBlurSel*>(effect);
}

void TFxGaussBlurSelDlg::updateControls()
{
    m_value.show(fx()->sigma);
    m_thres.show(fx()->threshold);
}

void TFxGaussBlurSelDlg::ValueBarChange(TObject*)
{
    m_value.barChanged(fx()->sigma);
}

void TFxGaussBlurSelDlg::ValueEditChange(TObject*)
{
    m_value.editChanged(fx()->sigma);
}

void TFxGaussBlurSelDlg::ThresBarChange(TObject*)
{
    m_thres.barChanged(fx()->threshold);
}

void TFxGaussBlurSelDlg::ThresEditChange(TObject*)
{
    m_thres.editChanged(fx()->threshold);
}
