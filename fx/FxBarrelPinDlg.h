#pragma once
// The parameter panel of the barrel and pincushion distortion: the strength
// as a bar with its edit, the box that keeps the borders out of the picture
// and the button of the background colour.

#include "PanelKit.h"

class FxBarrelPin;

class TFxBarrelPinDlg : public InternEffectPanel {
    VCL_CLASS(TFxBarrelPinDlg, InternEffectPanel)

public:
    explicit TFxBarrelPinDlg(FxBarrelPin* effect);

    void updateControls() override;
    static const TMethodTable& methods();

    void HorzBarChange(TObject* sender);
    void HorzEditChange(TObject* sender);
    void BorderBoxClick(TObject* sender);
    // The colour dialog from Color; its answer is stored and shown.
    void BackButtonClick(TObject* sender);

    TTrackBar* HorzBar;
    TIntEdit* HorzEdit;
    TCheckBox* BorderBox;
    TBitBtn* BackButton;

private:
    FxBarrelPin* fx() const;

    panelkit::BarEdit m_value;
};
