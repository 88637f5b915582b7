#pragma once
// Sending, posting and retrieving window messages over the thread's one event
// loop (PlatEventLoop.h), and window timers. Our own declarations with the
// meanings the windowing interface defines; only what our code uses.
//
// - SendMessage to a window of the calling thread calls its procedure at
//   once (re-entrant). To another thread's window it is queued as a sent call
//   of that thread's loop and the sender waits, running meanwhile the sends
//   other threads address to it, so a handler that sends back completes.
// - Posted messages are queued as posted calls; each MSG record is kept
//   beside its call, so PeekMessage can filter and take one out; a call whose
//   record was taken does nothing.
// - Input (PlatInput.h) follows the posted messages; PeekMessage filters
//   and takes input records as it does posted ones.
// - WM_PAINT is made when nothing is queued (the window manager is the
//   loop's paint source), WM_TIMER last; WM_QUIT once nothing is posted.

#include "PlatWindow.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// threadId as GetCurrentThreadId answers it.
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
DWORD GetCurrentThreadId();
void PostQuitMessage(int exitCode);

// Waits for the next message; 0 for WM_QUIT, -1 for a bad window filter.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// True inside the handling of a message another thread sent.
BOOL InSendMessage();
// Milliseconds of the monotonic clock when the last retrieved message was
// queued; for input, the event's own time stamp (PlatInput.h).
LONG GetMessageTime();
// The screen position of the pointer when the last retrieved message was
// queued: x in the low and y in the high 16 bits, each signed.
DWORD GetMessagePos();

// With a window: the timer (hwnd, id) is made or restarted and its ticks are
// WM_TIMER to the window, or calls of proc; answers id. Without a window a
// new id is answered. At most one tick is pending; killing drops it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
