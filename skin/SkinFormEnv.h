#pragma once
// The hooks through which the skinned windows reach what lives above them:
// the core fills them once its skin service and the main window exist, tests
// and ghtool fill them with their own. An empty hook answers null.

class GFormSkin;
class SkinForm;

struct SkinFormEnv {
    // The form skins of the skin service: 1 the main window's, 2 the picture
    // windows', 3 the dialogs'.
    GFormSkin* (*formSkin)(int slot) = nullptr;
    // The program's main window, on which dialogs are centred.
    SkinForm* (*mainWindow)() = nullptr;
    // The settings' form background colour (a COLORREF) that every skinned
    // window's client area takes; without the hook the VCL's stays.
    int (*formColor)() = nullptr;
};

SkinFormEnv& skinFormEnv();

// The slot's skin through its hook; null without one.
GFormSkin* skinFormSkin(int slot);
SkinForm* skinMainWindow();
