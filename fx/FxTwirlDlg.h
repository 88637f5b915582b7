#pragma once
// The parameter panel of the twirl: one bar from anticlockwise to clockwise,
// without an edit.

#include "PanelKit.h"

class FxTwirl;

class TFxTwirlDlg : public InternEffectPanel {
    VCL_CLASS(TFxTwirlDlg, InternEffectPanel)

public:
    explicit TFxTwirlDlg(FxTwirl* effect);

    void updateControls() override;
    static const TMethodTable& methods();

    void FaktorBarChange(TObject* sender);

    TTrackBar* FaktorBar;

private:
    FxTwirl* fx() const;
};
