// Focus and activation of the desktop's windows.

#include "PlatFocus.h"

#include "PlatInput_p.h"
#include "PlatWindowStation.h"

namespace plat::win {
namespace {

// Keeps the active top-level window and the focus window in the shared input state and sends the
// messages that go with a change. The state is written under the tree lock and the messages go out
// after its release, since their handlers may call back into these functions. SetFocus activates
// the top-level window first, and the WM_ACTIVATE this sends may itself set a focus, so SetFocus
// looks at its window and the state again afterwards.
WPARAM activateParam(WORD how, bool iconic) { return WPARAM(how) | WPARAM(iconic ? 1 : 0) << 16; }

HWND topLevelHandle(HWND hwnd)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    return w ? topLevelOf(*w, nullptr)->hwnd : 0;
}

bool focusInside(HWND top)
{
    auto lock = lockTree();
    Window* f = find(inputState().focus);
    return f && topLevelOf(*f, nullptr)->hwnd == top;
}

}  // namespace

void activate(HWND top, WORD how)
{
    HWND old = 0;
    {
        auto lock = lockTree();
        // 0 is allowed and leaves the desktop without an active window; an unknown handle changes
        // nothing.
        if (top && !find(top))
            return;
        old = inputState().active;
        if (old == top)
            return;
        // A destroyed window counts as none: it gets no messages, and the new one gets
        // WM_ACTIVATEAPP.
        if (!find(old))
            old = 0;
        // Stored before the sends, so a handler calling SetFocus inside top finds it active and
        // does not activate it again.
        inputState().active = top;
    }
    const DWORD thread = GetCurrentThreadId();
    if (old) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, activateParam(WA_INACTIVE, IsIconic(old)), LPARAM(top));
        if (!top)
            SendMessageA(old, WM_ACTIVATEAPP, FALSE, LPARAM(thread));
    }
    if (top) {
        if (!old)
            SendMessageA(top, WM_ACTIVATEAPP, TRUE, LPARAM(thread));
        SendMessageA(top, WM_NCACTIVATE, TRUE, 0);
        SendMessageA(top, WM_ACTIVATE, activateParam(how, IsIconic(top)), LPARAM(old));
    }
    // Focus the new window did not take stays nowhere.
    if (old && focusInside(old))
        SetFocus(0);
}

}  // namespace plat::win

using namespace plat::win;

HWND SetFocus(HWND hwnd)
{
    if (hwnd) {
        const HWND top = topLevelHandle(hwnd);
        if (!top)
            return 0;
        if (GetActiveWindow() != top)
            activate(top, WA_ACTIVE);
        // The activation handlers may have destroyed the window.
        if (!IsWindow(hwnd))
            return 0;
    }
    HWND old = 0;
    {
        auto lock = lockTree();
        old = inputState().focus;
        if (!find(old))
            old = 0;
        if (old == hwnd)
            return old;
        inputState().focus = hwnd;
    }
    if (old)
        SendMessageA(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
    // If the WM_KILLFOCUS handler moved the focus elsewhere, hwnd must not be told it has it.
    if (hwnd && GetFocus() == hwnd)
        SendMessageA(hwnd, WM_SETFOCUS, WPARAM(old), 0);
    return old;
}

HWND GetFocus()
{
    auto lock = lockTree();
    return find(inputState().focus) ? inputState().focus : 0;
}

HWND SetActiveWindow(HWND hwnd)
{
    const HWND old = GetActiveWindow();
    const HWND top = hwnd ? topLevelHandle(hwnd) : 0;
    if (hwnd && !top)
        return 0;
    activate(top, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow()
{
    auto lock = lockTree();
    return find(inputState().active) ? inputState().active : 0;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (foreignHandle(hwnd))
        return remoteSetForegroundWindow(hwnd);
    const HWND top = topLevelHandle(hwnd);
    if (!top)
        return FALSE;
    BringWindowToTop(top);
    return GetActiveWindow() == top ? TRUE : FALSE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL BringWindowToTop(HWND hwnd)
{
    bool topLevel = false;
    bool first = false;
    {
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w)
            return FALSE;
        topLevel = !w->parent;
        auto& sib = siblingsOf(*w);
        // The first sibling that counts decides. For a normal window topmost ones are passed over,
        // so with T (topmost), A, B the window A is already first.
        for (HWND h : sib) {
            Window* o = find(h);
            if (o && (o->exStyle & WS_EX_TOPMOST) && !(w->exStyle & WS_EX_TOPMOST))
                continue;
            first = h == hwnd;
            break;
        }
    }
    // SWP_NOACTIVATE leaves activation to the call below, which is for top-level windows only.
    if (!first && !SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
        return FALSE;
    if (topLevel)
        activate(hwnd, WA_ACTIVE);
    return TRUE;
}

BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL)
{
    // The answer is all there is: no state changes for either thread.
    if (attach == attachTo)
        return FALSE;
    return threadById(attach) && threadById(attachTo) ? TRUE : FALSE;
}
