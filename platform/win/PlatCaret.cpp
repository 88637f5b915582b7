// The thread's caret: a rectangle inverted on the owner's client area,
// toggled by a timer of the owner while shown.

#include "PlatCaret.h"

#include "PlatGdi.h"
#include "PlatMessageQueue.h"
#include "PlatPaint.h"
#include "PlatWindow.h"

namespace {

// The timer id the caret takes on its owner; window procedures never see
// its ticks, they go to the timer procedure.
constexpr UINT_PTR kCaretTimer = 0xCA7E;
constexpr UINT kBlinkMs = 530;

struct Caret {
    HWND owner = 0;
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    int hides = 1;
    bool drawn = false;
    bool blinking = false;
};

thread_local Caret t_caret;

void invert()
{
    Caret& c = t_caret;
    if (HDC dc = GetDC(c.owner)) {
        RECT r{c.x, c.y, c.x + c.width, c.y + c.height};
        InvertRect(dc, &r);
        ReleaseDC(c.owner, dc);
    }
    c.drawn = !c.drawn;
}

void stopBlinking()
{
    Caret& c = t_caret;
    if (c.blinking)
        KillTimer(c.owner, kCaretTimer);
    c.blinking = false;
    if (c.drawn)
        invert();
}

void tick(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    Caret& c = t_caret;
    if (hwnd != c.owner || c.hides > 0 || !IsWindow(hwnd))
        return;
    invert();
}

}  // namespace

UINT GetCaretBlinkTime()
{
    return kBlinkMs;
}

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height)
{
    if (!IsWindow(hwnd) || bitmap != 0)
        return FALSE;
    DestroyCaret();
    Caret& c = t_caret;
    c = Caret{};
    c.owner = hwnd;
    c.width = width > 0 ? width : 1;
    c.height = height > 0 ? height : 1;
    return TRUE;
}

BOOL DestroyCaret()
{
    Caret& c = t_caret;
    if (!c.owner)
        return FALSE;
    if (IsWindow(c.owner))
        stopBlinking();
    c = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hwnd)
{
    Caret& c = t_caret;
    if (!c.owner || (hwnd && hwnd != c.owner) || c.hides == 0)
        return FALSE;
    if (--c.hides == 0) {
        invert();
        SetTimer(c.owner, kCaretTimer, kBlinkMs, tick);
        c.blinking = true;
    }
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    Caret& c = t_caret;
    if (!c.owner || (hwnd && hwnd != c.owner))
        return FALSE;
    if (c.hides++ == 0)
        stopBlinking();
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    Caret& c = t_caret;
    if (!c.owner)
        return FALSE;
    const bool redraw = c.drawn;
    if (redraw)
        invert();
    c.x = x;
    c.y = y;
    if (redraw)
        invert();
    else if (c.hides == 0 && c.blinking) {
        // A moved caret shows at once and restarts its phase.
        invert();
        SetTimer(c.owner, kCaretTimer, kBlinkMs, tick);
    }
    return TRUE;
}

BOOL GetCaretPos(POINT* point)
{
    const Caret& c = t_caret;
    if (!c.owner || !point)
        return FALSE;
    *point = POINT{c.x, c.y};
    return TRUE;
}

namespace plat {

CaretState caretState()
{
    const Caret& c = t_caret;
    return CaretState{c.owner, c.owner && c.hides == 0, c.drawn, c.blinking};
}

}  // namespace plat
