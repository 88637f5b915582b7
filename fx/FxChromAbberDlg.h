#pragma once
// The parameter panel of the chromatic aberration: the strength as a bar
// with its edit.

#include "PanelKit.h"

class FxChromAbber;

class TFxChromAbberDlg : public InternEffectPanel {
    VCL_CLASS(TFxChromAbberDlg, InternEffectPanel)

public:
    explicit TFxChromAbberDlg(FxChromAbber* effect);

    void updateControls() override;
    static const TMethodTable& methods();

    void ValBarChange(TObject* sender);
    void ValEditChange(TObject* sender);

    TTrackBar* ValBar;
    TIntEdit* ValEdit;

private:
    FxChromAbber* fx() const;

    panelkit::BarEdit m_value;
};
