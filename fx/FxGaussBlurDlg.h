#pragma once
// The parameter panel of the Gaussian blur: the radius as a bar with its edit.

#include "PanelKit.h"

class FxGaussBlur;

class TFxGaussBlurDlg : public InternEffectPanel {
    VCL_CLASS(TFxGaussBlurDlg, InternEffectPanel)

public:
    explicit TFxGaussBlurDlg(FxGaussBlur* effect);

    void updateControls() override;
    static const TMethodTable& methods();

    void ValueBarChange(TObject* sender);
    void ValueEditChange(TObject* sender);

    TTrackBar* ValueBar;
    TIntEdit* ValueEdit;

private:
    FxGaussBlur* fx() const;

    panelkit::BarEdit m_value;
};
