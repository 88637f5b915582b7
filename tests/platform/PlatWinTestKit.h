/*
 * Turns the messages a window receives into lines of text, so that tests can compare whole
 * sequences. Windows from make share one class, whose procedure first writes to a process-wide
 * log, then offers the message to a handler registered for that window, and otherwise falls back
 * on DefWindowProcA. A test acts, pumps if messages were posted, and collects the lines with take.
 * Nothing here is locked, so these windows and their state belong on one thread.
 */
#pragma once
// A window class for the window manager's tests: its procedure logs every
// message (name and the argument that matters) and can be given a handler.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PlatMessageQueue.h"
#include "PlatPaint.h"

namespace wintest {

using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

struct State {
    std::vector<std::string> log;
    std::map<HWND, std::string> names;
    std::map<HWND, Handler> handlers;
    // Messages not listed still reach the handlers but leave no line. A test may narrow the list
    // and gets the default back from a new State.
    std::vector<UINT> logged{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,   WM_SIZE,  WM_MOVE,       WM_SHOWWINDOW,
                             WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCPAINT, WM_PAINT, WM_ERASEBKGND,
                             WM_TIMER, WM_DESTROY, WM_NCDESTROY, WM_APP, WM_APP + 1, WM_APP + 2, WM_USER};
};

inline State& state()
{
    static State s;
    return s;
}

inline const char* messageName(UINT m)
{
    switch (m) {
    case WM_NCCREATE: return "WM_NCCREATE";
    case WM_NCCALCSIZE: return "WM_NCCALCSIZE";
    case WM_CREATE: return "WM_CREATE";
    case WM_SIZE: return "WM_SIZE";
    case WM_MOVE: return "WM_MOVE";
    case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
    case WM_WINDOWPOSCHANGING: return "WM_WINDOWPOSCHANGING";
    case WM_WINDOWPOSCHANGED: return "WM_WINDOWPOSCHANGED";
    case WM_NCPAINT: return "WM_NCPAINT";
    case WM_PAINT: return "WM_PAINT";
    case WM_ERASEBKGND: return "WM_ERASEBKGND";
    case WM_TIMER: return "WM_TIMER";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_NCDESTROY: return "WM_NCDESTROY";
    case WM_USER: return "WM_USER";
    case WM_APP: return "WM_APP";
    case WM_APP + 1: return "WM_APP+1";
    case WM_APP + 2: return "WM_APP+2";
    default: return "?";
    }
}

inline LRESULT logProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    State& s = state();
    bool logged = false;
    for (UINT m : s.logged)
        logged = logged || m == msg;
    if (logged) {
        // A handle seen for the first time takes the name stored under handle 0, which is how the
        // WM_NCCREATE of make("A", ...) is already logged as "A WM_NCCREATE".
        if (!s.names.count(hwnd))
            s.names[hwnd] = s.names[HWND(0)];
        std::string line = s.names[hwnd];
        line += " ";
        line += messageName(msg);
        if (msg == WM_NCCALCSIZE)
            line += wParam ? " calc=1" : " calc=0";
        s.log.push_back(line);
    }
    auto it = s.handlers.find(hwnd);
    if (it != s.handlers.end()) {
        LRESULT r = 0;
        // A copy, so that the handler may replace or remove its own entry while it runs.
        Handler h = it->second;
        // A handler that returns false passes the message on to the default procedure, and its r
        // is dropped.
        if (h(hwnd, msg, wParam, lParam, r))
            return r;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline void registerClass()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = logProc;
    wc.lpszClassName = "GhTestWindow";
    RegisterClassExA(&wc);
    done = true;
}

// A hidden window; logged under name.
inline HWND make(const std::string& name, RECT r, HWND parent = 0, DWORD style = 0)
{
    registerClass();
    // Messages of the creation arrive before the handle is known: they take the pending name.
    DWORD s = style | ((style & WS_POPUP) ? 0 : parent ? WS_CHILD : WS_POPUP);
    state().names[HWND(0)] = name;
    // The rectangle holds corners but the call wants a size: {10, 20, 110, 70} becomes 100 by 50.
    HWND h = CreateWindowExA(0, "GhTestWindow", name.c_str(), s, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, 0, 0, nullptr);
    state().names[h] = name;
    return h;
}

// The swap leaves the log empty, so a call returns just the lines written since the last one.
inline std::vector<std::string> take()
{
    std::vector<std::string> l;
    l.swap(state().log);
    return l;
}

// Dispatches until nothing is ready.
inline void pump()
{
    MSG m{};
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
        // The quit is removed, and whatever is still queued stays for the next caller.
        if (m.message == WM_QUIT)
            break;
        DispatchMessageA(&m);
    }
}

}  // namespace wintest
