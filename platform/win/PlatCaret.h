#pragma once
// The caret: one per thread, owned by one window, drawn by inverting its
// rectangle and blinking from a timer of that window while it is shown.
// Our own declarations with the meanings the windowing interface defines.

#include "PlatGdiTypes.h"
#include "PlatWinMessages.h"

// The blink half-period in milliseconds.
UINT GetCaretBlinkTime();
// Replaces the thread's caret (destroying the old one); hidden until
// ShowCaret. bitmap must be 0 (a solid caret); width 0 means 1 pixel.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
// Hide calls nest: the caret shows again after as many ShowCaret calls.
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);  // client coordinates of the owner
BOOL GetCaretPos(POINT* point);

namespace plat {

struct CaretState {
    HWND owner = 0;  // 0: no caret on this thread
    bool shown = false;  // ShowCaret balanced the hides
    bool drawn = false;  // in its visible blink phase now
    bool blinking = false;  // its timer runs
};
CaretState caretState();

}  // namespace plat
