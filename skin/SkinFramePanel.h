#pragma once
// What a picture window needs of the main window's panel that hosts it: the
// panel is made by the shell, which implements this.

#include "GGeometry.h"

class SkinForm;

class SkinFramePanel {
public:
    virtual ~SkinFramePanel() = default;
    // The size a maximized picture window takes.
    virtual GSize getFrameAreaSize() const = 0;
    // The window has just been maximized (restored): the panel brings its
    // other windows and the main window's child buttons along.
    virtual void maximizeFrame(SkinForm* frame) = 0;
    virtual void restoreFrame(SkinForm* frame) = 0;
    // The window closes right after this.
    virtual void removeFrame(SkinForm* frame) = 0;
};
