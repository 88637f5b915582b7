#pragma once
// The kinds of skinned windows the program has; they differ only in the
// frame configuration their constructors set and the skin they apply.

#include "SkinForm.h"

class SkinFramePanel;

// Fixed-size dialogs: centred on the main window, kept inside the work area.
class DialogSkinForm : public SkinForm {
    VCL_CLASS(DialogSkinForm, SkinForm)

public:
    explicit DialogSkinForm(TComponent* owner);
    DialogSkinForm(TComponent* owner, const char* resource);

protected:
    // Centres the dialog at its present size on the main window (the work
    // area without one), kept inside the work area. The constructor does it
    // for the size the form resource gave; a dialog that sizes itself later
    // calls it again.
    void centreOnMainWindow();

private:
    void configure();
};

// Resizable tool windows.
class ResizeSkinForm : public SkinForm {
    VCL_CLASS(ResizeSkinForm, SkinForm)

public:
    explicit ResizeSkinForm(TComponent* owner);
    ResizeSkinForm(TComponent* owner, const char* resource);

private:
    void configure();
};

// The picture window, living in the main window's frame panel.
class PictureFrameSkinForm : public ResizeSkinForm {
    VCL_CLASS(PictureFrameSkinForm, ResizeSkinForm)

public:
    PictureFrameSkinForm(TComponent* owner, SkinFramePanel* panel);
    PictureFrameSkinForm(TComponent* owner, const char* resource, SkinFramePanel* panel);

private:
    void configure(SkinFramePanel* panel);
};

// A window with its own scroll bars that its title bar cannot move.
class ScrollSkinForm : public SkinForm {
    VCL_CLASS(ScrollSkinForm, SkinForm)

public:
    explicit ScrollSkinForm(TComponent* owner);
    ScrollSkinForm(TComponent* owner, const char* resource);

private:
    void configure();
};

// The main window; it applies its skin itself after its construction.
class MainSkinForm : public SkinForm {
    VCL_CLASS(MainSkinForm, SkinForm)

public:
    explicit MainSkinForm(TComponent* owner);
    MainSkinForm(TComponent* owner, const char* resource);

private:
    void configure();
};
