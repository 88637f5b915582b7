#pragma once
// The splash window, a plain form shown before the core exists. Its hidden
// panel is the core's host panel: the first parent of components and the
// owner of windows made before the main window. The splash bitmap itself
// is not carried yet, so the picture stays empty and the form keeps the
// size of its resource.

#include "VclExtCtrls.h"
#include "VclForm.h"

class TNervDialog : public TForm {
    VCL_CLASS(TNervDialog, TForm)

public:
    explicit TNervDialog(TComponent* owner);
    ~TNervDialog() override;

    TPanel* hostPanel = nullptr;
    TImage* image = nullptr;
};
