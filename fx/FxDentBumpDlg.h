#pragma once
// The parameter panel of the dent and bump: the strength as a bar with its
// edit between "Beule" and "Delle", and the high-quality box.

#include "PanelKit.h"

class FxDentBump;

class TFxDentBumpDlg : public InternEffectPanel {
    VCL_CLASS(TFxDentBumpDlg, InternEffectPanel)

public:
    explicit TFxDentBumpDlg(FxDentBump* effect);

    void updateControls() override;
    static const TMethodTable& methods();

    void FaktorBarChange(TObject* sender);
    void FaktorEditChange(TObject* sender);
    void HQBoxClick(TObject* sender);

    TTrackBar* FaktorBar;
    TIntEdit* FaktorEdit;
    TCheckBox* HQBox;

private:
    FxDentBump* fx() const;

    panelkit::BarEdit m_factor;
};
