#pragma once
// The splash window, a plain form shown before the core exists. It shows the
// bitmap BMP_SPLASH at its own size inside a one-pixel ring of the form's
// colour. Its hidden panel is the core's host panel: the first parent of
// components and the owner of windows made before the main window.

#include "VclExtCtrls.h"
#include "VclForm.h"

class TNervDialog : public TForm {
    VCL_CLASS(TNervDialog, TForm)

public:
    // Raises EResNotFound when the program carries no splash bitmap.
    explicit TNervDialog(TComponent* owner);
    ~TNervDialog() override;

    TPanel* hostPanel = nullptr;
    TImage* image = nullptr;

protected:
    void Dispatch(TMessage& message) override;

private:
    // The border ring lies outside the client area, where no control paints.
    void paintBorder();
};
