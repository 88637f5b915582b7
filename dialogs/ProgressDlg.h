#pragma once
// The small modeless window with one progress bar that long operations show
// while they work on the GUI thread. The operation creates it, sets the
// caption and the bar's maximum, shows it, advances the bar after each step
// and deletes it when done. The user cannot close it: its title bar has no
// close button and the close command is refused.

#include "SkinFormKinds.h"

class TProgressBar;

class TProgressDialog : public DialogSkinForm {
    VCL_CLASS(TProgressDialog, DialogSkinForm)

public:
    // Centred on the owner form, or on the main window without one.
    explicit TProgressDialog(TComponent* owner);

    TProgressBar* ProgressBar;

protected:
    bool canClose() override;
    void WndProc(TMessage& message) override;
};
