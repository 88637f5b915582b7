#pragma once
// Input: the one input path, mouse routing with hit testing, capture and
// leave tracking, the key states, character translation and the queue
// status. Our own declarations with the meanings the windowing interface
// defines; only what our code uses.
//
// Every piece of input is a plat::InputEvent queued with plat::postInput as
// input work of the GUI thread's loop (the thread owning the top-level
// windows when input first comes, kept while its loop lives). Tests and the
// display backends feed it; nothing else makes input.
// Time stamps are the events' own, so double clicks and GetMessageTime do
// not depend on how fast the feeder runs.
//
// An event is routed when it is taken from the queue: a mouse event goes to
// the capture holder, else to the topmost visible enabled window under the
// point, which is asked WM_NCHITTEST; HTCLIENT gives client messages (client
// coordinates), any other code the WM_NC* message (screen coordinates).
// WM_MOUSEACTIVATE goes first to a window pressed into that is a child or an
// inactive top-level window, then WM_SETCURSOR. Keys go to the focus window
// (else the active one), the wheel there too and up its parents through
// DefWindowProc. Windows that are disabled, or that have a disabled ancestor
// or owner chain up to their top-level window, get no input.

#include <cstdint>

#include "PlatCursor.h"
#include "PlatMessageQueue.h"

namespace plat {

struct InputEvent {
    enum class Type : uint8_t { Move, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp };
    Type type = Type::Move;
    int32_t x = 0;  // screen position: moves and buttons (clamped to ClipCursor)
    int32_t y = 0;
    int button = 1;     // 1 left, 2 middle, 3 right
    int wheelDelta = 0;  // multiples of 120, positive away from the user
    uint32_t vk = 0;     // virtual key
    bool repeat = false;  // a key held down repeating
    uint32_t codePoint = 0;  // the character the key types, 0 for none
    uint32_t time = 0;  // milliseconds, the event's own clock
};

// Any thread. A move following a move still queued replaces it.
void postInput(const InputEvent& event);

}  // namespace plat

// Hit-test codes.
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTGROWBOX = 4;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;
constexpr LRESULT HTHELP = 21;

// WM_MOUSEACTIVATE answers.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// The MK_ key flags of mouse messages are in PlatWinTypes.h.

constexpr int WHEEL_DELTA = 120;

// Virtual keys.
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_ADD = 0x6B;  // the keypad's plus and minus
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;

// TrackMouseEvent.
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;

struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};

// GetQueueStatus.
constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_SENDMESSAGE = 0x0040;
constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
constexpr UINT QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT;
constexpr UINT QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;

// ChildWindowFromPointEx.
constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// The previous holder gets WM_CAPTURECHANGED; the previous holder is answered.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// One WM_MOUSELEAVE (TME_LEAVE) or WM_NCMOUSELEAVE (with TME_NONCLIENT) is
// posted when the pointer leaves the client (non-client) area of the window,
// into a child included; held back while that window holds the capture and
// posted when the capture ends outside. TME_CANCEL drops the request,
// TME_QUERY fills in what is requested for hwndTrack.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

// rect 0 frees the cursor; positions fed in later are clamped into the rect.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);
BOOL GetCursorPos(POINT* point);
// The longest time between the presses of a double click, in milliseconds.
UINT GetDoubleClickTime();
// Moves the pointer (clamped); makes no input.
BOOL SetCursorPos(int x, int y);

// The topmost visible window under a screen point; children that are hidden
// or disabled pass the point to their parent. 0 for none.
HWND WindowFromPoint(POINT point);
// The child of parent under a point of its client area, parent itself when
// no child is there, 0 when the point is outside parent.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
HWND ChildWindowFromPoint(HWND parent, POINT point);

// Negative when the key is down, bit 0 its toggle; GetKeyState as of the last
// input message removed from the queue, GetAsyncKeyState as of the last
// event fed in. VK_SHIFT, VK_CONTROL, VK_MENU follow either side's key.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);

// High word: the kinds of flags now in the queue; low word: those among them
// added since the last call.
DWORD GetQueueStatus(UINT flags);
// True when mouse-button or key input waits in the queue.
BOOL GetInputState();
