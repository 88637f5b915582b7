#pragma once
// Pointer input at a client point of a form, through the input path, far
// enough apart in time that two presses never make a double click.

#include <cstdint>

#include "PlatInput.h"
#include "VclApplication.h"
#include "VclForm.h"

inline void feedPointer(TForm* form, plat::InputEvent::Type type, const TPoint& p)
{
    static uint32_t time = 1000;
    const TPoint at = form->ClientToScreen(p);
    plat::InputEvent e;
    e.type = type;
    e.x = at.x;
    e.y = at.y;
    e.time = (time += 700);
    plat::postInput(e);
    Application->ProcessMessages();
}
