/*
 * Builds the panel and keeps bars, edits and effect fields in step. The form spec describes the
 * bars and names their handlers, while the constructor adds the edits and pairs them with the
 * bars. Brightness and contrast leave the coupling to BarEdit; gamma is coupled by hand, its bar
 * counting hundredths and its edit holding a float. A gamma change made in the panel is stored in
 * the effect, copied to the other control under m_gammaSetting, and then announced with
 * notifyChanged.
 */
#include "FxBrightContrastDlg.h"

#include "FxBrightContrast.h"

namespace {

// Each handler name here must match an Add in methods(), and each bar name a Published lookup in
// the constructor. The ranges repeat those of the edits added there: 25 to 250 on the gamma bar
// stands for 0.25 to 2.5.
const panelkit::FormSpec kForm = {"",
                                  208,
                                  138,
                                  {{"Label1", 8, 6, 49556, true},
                                   {"Label2", 8, 50, 49648, true},
                                   {"Label3", 8, 94, 49524, true}},
                                  {{"BrightBar", 0, 20, 169, 25, -255, 255, 0, 16, 32, "BrightBarChange", 2, 2},
                                   {"ContrastBar", 0, 64, 169, 25, -128, 127, 0, 16, 16, "ContrastBarChange", 0, 1},
                                   {"GammaBar", 0, 108, 169, 25, 25, 250, 100, 16, 10, "GammaBarChange", 0, 0}},
                                  49558};

// Truncated toward zero, as the conversion does.
int hundredths(float value)
{
    return int(double(value) * 100.0);
}

}  // namespace

PANELKIT_REGISTER_FORM("TFXBRIGHTCONTRASTDLG", kForm, TFxBrightContrastDlg::methods());

const TMethodTable& TFxBrightContrastDlg::methods()
{
    // Built on the first call, so the registration above gets a finished table whatever the order
    // of static initialisation.
    static const TMethodTable table = TMethodTable()
                                          .Add("BrightBarChange", &TFxBrightContrastDlg::BrightBarChange)
                                          .Add("ContrastBarChange", &TFxBrightContrastDlg::ContrastBarChange)
                                          .Add("GammaBarChange", &TFxBrightContrastDlg::GammaBarChange);
    return table;
}

TFxBrightContrastDlg::TFxBrightContrastDlg(FxBrightContrast* effect)
    : InternEffectPanel(effect, "TFXBRIGHTCONTRASTDLG")
{
    BrightBar = Published<TTrackBar>(this, "BrightBar");
    ContrastBar = Published<TTrackBar>(this, "ContrastBar");
    GammaBar = Published<TTrackBar>(this, "GammaBar");
    BrightEdit = panelkit::addIntEdit(this, {"BrightEdit", 164, 20, 33, 21, -255, 255, 0, 3});
    BrightEdit->OnChange = TNotifyEvent(this, &TFxBrightContrastDlg::BrightEditChange);
    ContrastEdit = panelkit::addIntEdit(this, {"ContrastEdit", 164, 64, 33, 21, -128, 127, 0, 4});
    ContrastEdit->OnChange = TNotifyEvent(this, &TFxBrightContrastDlg::ContrastEditChange);
    GammaEdit = panelkit::addFloatEdit(this, {"GammaEdit", 164, 108, 33, 21, 0.25f, 2.5f, 1.0f, 5});
    GammaEdit->OnChange = TNotifyEvent(this, &TFxBrightContrastDlg::GammaEditChange);
    // Pairing comes after both controls of a pair have been fetched or created, since BarEdit is
    // given the pointers.
    m_bright = panelkit::BarEdit(this, BrightBar, BrightEdit);
    m_contrast = panelkit::BarEdit(this, ContrastBar, ContrastEdit);
    panelkit::removeSelRanges(this);
}

FxBrightContrast* TFxBrightContrastDlg::fx() const
{
    // The unchecked cast relies on the constructor, which accepts no other effect type.
    return static_cast<FxBrightContrast*>(effect);
}

void TFxBrightContrastDlg::updateControls()
{
    m_bright.show(fx()->brightness);
    m_contrast.show(fx()->contrast);
    // The flag spans both writes, so showing a stored gamma of 1.5 does not come back through the
    // edit's handler as 1.5001.
    m_gammaSetting = true;
    GammaBar->SetPosition(hundredths(fx()->gamma));
    GammaEdit->SetPosition(fx()->gamma);
    m_gammaSetting = false;
}

void TFxBrightContrastDlg::BrightBarChange(TObject*)
{
    m_bright.barChanged(fx()->brightness);
}

void TFxBrightContrastDlg::BrightEditChange(TObject*)
{
    m_bright.editChanged(fx()->brightness);
}

void TFxBrightContrastDlg::ContrastBarChange(TObject*)
{
    m_contrast.barChanged(fx()->contrast);
}

void TFxBrightContrastDlg::ContrastEditChange(TObject*)
{
    m_contrast.editChanged(fx()->contrast);
}

void TFxBrightContrastDlg::GammaBarChange(TObject*)
{
    // Mend: filling the panel stores nothing (the float edit reports the
    // panel's own writes, which would add 0.0001 to a fresh gamma).
    if (m_gammaSetting || panelkit::filling(this))
        return;
    fx()->gamma = float(GammaBar->GetPosition() * 0.01);
    // Without the flag the edit would report this write, and GammaEditChange would replace the
    // gamma just stored.
    m_gammaSetting = true;
    GammaEdit->SetPosition(fx()->gamma);
    m_gammaSetting = false;
    notifyChanged();
}

void TFxBrightContrastDlg::GammaEditChange(TObject*)
{
    if (m_gammaSetting || panelkit::filling(this))
        return;
    // The small addition offsets the truncation in hundredths: 0.29 as a float lies just below
    // 0.29 and would put the bar at 28, while 0.2901 puts it at 29.
    fx()->gamma = GammaEdit->GetPosition() + 0.0001f;
    m_gammaSetting = true;
    GammaBar->SetPosition(hundredths(fx()->gamma));
    m_gammaSetting = false;
    notifyChanged();
}
