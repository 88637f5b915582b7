#pragma once
// Focus and activation: one active top-level window on the desktop, which is
// also the foreground window, and one focus window inside it. Our own
// declarations with the meanings the windowing interface defines; only what
// our code uses.
//
// Changing the active window sends WM_NCACTIVATE and WM_ACTIVATE to the old
// window (inactive), then to the new one; WM_ACTIVATEAPP(TRUE) goes first to
// a window that activates the desktop when it had no active window, and
// WM_ACTIVATEAPP(FALSE) last to one that leaves it without. DefWindowProc's
// WM_ACTIVATE gives the window the focus; focus left in the old window is
// killed. Changing the focus sends WM_KILLFOCUS to the old window, then
// WM_SETFOCUS to the new one.

#include "PlatInput.h"

// WM_ACTIVATE kinds (low word of wParam).
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// The window focused before; activates hwnd's top-level window first. 0
// takes the focus away.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Activates hwnd's top-level window; the window active before.
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
// Activates hwnd's top-level window and brings it to the top.
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Puts the window at the top of its siblings; a top-level window is activated.
BOOL BringWindowToTop(HWND hwnd);
// Threads of this process share one input state already: TRUE for two
// different threads that own windows or queues, FALSE otherwise.
BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach);
