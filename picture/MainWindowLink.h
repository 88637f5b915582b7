#pragma once
// What the picture model needs of the main window (the shell): its window
// handle, which the replies to other programs carry as their sender, and the
// running number of new untitled pictures. The shell installs its link when
// the main window exists.

#include <cstdint>

#include "PlatWinTypes.h"

class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    virtual HWND mainWindowHandle() const = 0;
    // The number for the next new untitled picture; each call counts it up.
    virtual int nextPictureNumber() = 0;
};

// Installs a link (not owned; null for none) and returns the previous one.
MainWindowLink* setMainWindowLink(MainWindowLink* link);

// The installed link's answers; without one the handle is 0 (no window) and
// the numbers come from a counter of the process that starts at 1.
HWND mainWindowHandle();
int nextPictureNumber();
