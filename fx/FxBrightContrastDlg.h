#pragma once
// The parameter panel of brightness, contrast and gamma: two bars with their
// integer edits, and a bar of hundredths with a float edit for the gamma.

#include "PanelKit.h"

class FxBrightContrast;

class TFxBrightContrastDlg : public InternEffectPanel {
    VCL_CLASS(TFxBrightContrastDlg, InternEffectPanel)

public:
    explicit TFxBrightContrastDlg(FxBrightContrast* effect);

    void updateControls() override;
    static const TMethodTable& methods();

    void BrightBarChange(TObject* sender);
    void BrightEditChange(TObject* sender);
    void ContrastBarChange(TObject* sender);
    void ContrastEditChange(TObject* sender);
    // gamma = position × 0.01; the edit shows it.
    void GammaBarChange(TObject* sender);
    // gamma = the edit's value + 0.0001; the bar shows trunc(gamma × 100).
    void GammaEditChange(TObject* sender);

    TTrackBar* BrightBar;
    TTrackBar* ContrastBar;
    TTrackBar* GammaBar;
    TIntEdit* BrightEdit;
    TIntEdit* ContrastEdit;
    TFloatEdit* GammaEdit;

private:
    FxBrightContrast* fx() const;

    panelkit::BarEdit m_bright, m_contrast;
    // While one gamma control sets the other, the other's handler stays out.
    bool m_gammaSetting = false;
};
