#pragma once
// The parameter panel of the unsharp mask: radius and threshold, each a bar with its
// edit.

#include "PanelKit.h"

class FxUnsharpMask;

class TFxUnsharpMaskDlg : public InternEffectPanel {
    VCL_CLASS(TFxUnsharpMaskDlg, InternEffectPanel)

public:
    explicit TFxUnsharpMaskDlg(FxUnsharpMask* effect);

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
    FxUnsharpMask* fx() const;

    panelkit::BarEdit m_value, m_thres;
};
