#pragma once
// The parameter panel of the selective Gaussian blur: radius and threshold, each a bar with its
// edit.

#include "PanelKit.h"

class FxGaussBlurSel;

class TFxGaussBlurSelDlg : public InternEffectPanel {
    VCL_CLASS(TFxGaussBlurSelDlg, InternEffectPanel)

public:
    explicit TFxGaussBlurSelDlg(FxGaussBlurSel* effect);

    void updateControls() override;
    static const TMethodTable& methods();

    void ValueBarChange(TObject* sender);
    void ValueEditChange(TObject* sender);
    void ThresBarChange(TObject* sender);
    void ThresEditChange(TObject* sender);

    TTrackBar* ValueBar;
    TTrackBar* ThresBar;
    TIntEdit* ValueEdit;
    TIntEdit* ThresEdit;

private:
    FxGaussBlurSel* fx() const;

    panelkit::BarEdit m_value, m_thres;
};
