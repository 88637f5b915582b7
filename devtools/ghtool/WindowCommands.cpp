// ghtool subcommands over the window manager: message traces of scripted
// scenarios on the headless desktop.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "GhTool.h"
#include "PixelIO.h"
#include "WindowShot.h"
#include "PlatClock.h"
#include "PlatEventLoop.h"
#include "PlatFocus.h"
#include "PlatHotKey.h"
#include "PlatInput.h"
#include "PlatMessageQueue.h"
#include "PlatPaint.h"

namespace ghtool {
namespace {

// Runs a text script against real window-manager calls and prints a trace: each script line that
// is run, followed by the messages it causes. cmdWinTrace reads the lines and runLine acts on
// them, handing mouse, keyboard, focus and hot key verbs to runInputLine. The windows share
// scenarioProc, which prints a message before handling it. Both sides meet in the Scenario behind
// g_scenario, which must be set before the first window is made. Posted messages and input reach a
// window only when something pumps the queue; the first line that fails ends the run.
struct NamedMessage {
    const char* name;
    UINT value;
};

const NamedMessage kMessages[] = {
    {"WM_NULL", WM_NULL}, {"WM_CREATE", WM_CREATE}, {"WM_DESTROY", WM_DESTROY}, {"WM_MOVE", WM_MOVE},
    {"WM_SIZE", WM_SIZE}, {"WM_ACTIVATE", WM_ACTIVATE}, {"WM_SETFOCUS", WM_SETFOCUS},
    {"WM_KILLFOCUS", WM_KILLFOCUS}, {"WM_ENABLE", WM_ENABLE}, {"WM_SETTEXT", WM_SETTEXT},
    {"WM_GETTEXT", WM_GETTEXT}, {"WM_GETTEXTLENGTH", WM_GETTEXTLENGTH}, {"WM_PAINT", WM_PAINT},
    {"WM_CLOSE", WM_CLOSE}, {"WM_QUIT", WM_QUIT}, {"WM_ERASEBKGND", WM_ERASEBKGND},
    {"WM_SHOWWINDOW", WM_SHOWWINDOW}, {"WM_SETCURSOR", WM_SETCURSOR},
    {"WM_WINDOWPOSCHANGING", WM_WINDOWPOSCHANGING}, {"WM_WINDOWPOSCHANGED", WM_WINDOWPOSCHANGED},
    {"WM_COPYDATA", WM_COPYDATA}, {"WM_NCCREATE", WM_NCCREATE}, {"WM_NCDESTROY", WM_NCDESTROY},
    {"WM_NCCALCSIZE", WM_NCCALCSIZE}, {"WM_NCHITTEST", WM_NCHITTEST}, {"WM_NCPAINT", WM_NCPAINT},
    {"WM_NCACTIVATE", WM_NCACTIVATE}, {"WM_SYSCOMMAND", WM_SYSCOMMAND}, {"WM_TIMER", WM_TIMER},
    {"WM_USER", WM_USER}, {"WM_ACTIVATEAPP", WM_ACTIVATEAPP}, {"WM_MOUSEACTIVATE", WM_MOUSEACTIVATE},
    {"WM_NCMOUSEMOVE", WM_NCMOUSEMOVE}, {"WM_NCLBUTTONDOWN", WM_NCLBUTTONDOWN}, {"WM_NCLBUTTONUP", WM_NCLBUTTONUP},
    {"WM_NCLBUTTONDBLCLK", WM_NCLBUTTONDBLCLK}, {"WM_NCRBUTTONDOWN", WM_NCRBUTTONDOWN},
    {"WM_NCRBUTTONUP", WM_NCRBUTTONUP}, {"WM_NCRBUTTONDBLCLK", WM_NCRBUTTONDBLCLK}, {"WM_KEYDOWN", WM_KEYDOWN},
    {"WM_KEYUP", WM_KEYUP}, {"WM_CHAR", WM_CHAR}, {"WM_SYSKEYDOWN", WM_SYSKEYDOWN}, {"WM_SYSKEYUP", WM_SYSKEYUP},
    {"WM_SYSCHAR", WM_SYSCHAR}, {"WM_MOUSEMOVE", WM_MOUSEMOVE}, {"WM_LBUTTONDOWN", WM_LBUTTONDOWN},
    {"WM_LBUTTONUP", WM_LBUTTONUP}, {"WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK}, {"WM_RBUTTONDOWN", WM_RBUTTONDOWN},
    {"WM_RBUTTONUP", WM_RBUTTONUP}, {"WM_RBUTTONDBLCLK", WM_RBUTTONDBLCLK}, {"WM_MOUSEWHEEL", WM_MOUSEWHEEL},
    {"WM_CAPTURECHANGED", WM_CAPTURECHANGED}, {"WM_NCMOUSELEAVE", WM_NCMOUSELEAVE},
    {"WM_MOUSELEAVE", WM_MOUSELEAVE}, {"WM_HOTKEY", WM_HOTKEY},
};

struct NamedHit {
    const char* name;
    LRESULT value;
};

const NamedHit kHits[] = {
    {"HTERROR", HTERROR}, {"HTTRANSPARENT", HTTRANSPARENT}, {"HTNOWHERE", HTNOWHERE}, {"HTCLIENT", HTCLIENT},
    {"HTCAPTION", HTCAPTION}, {"HTSYSMENU", HTSYSMENU}, {"HTGROWBOX", HTGROWBOX}, {"HTMENU", HTMENU},
    {"HTHSCROLL", HTHSCROLL}, {"HTVSCROLL", HTVSCROLL}, {"HTMINBUTTON", HTMINBUTTON},
    {"HTMAXBUTTON", HTMAXBUTTON}, {"HTLEFT", HTLEFT}, {"HTRIGHT", HTRIGHT}, {"HTTOP", HTTOP},
    {"HTTOPLEFT", HTTOPLEFT}, {"HTTOPRIGHT", HTTOPRIGHT}, {"HTBOTTOM", HTBOTTOM}, {"HTBOTTOMLEFT", HTBOTTOMLEFT},
    {"HTBOTTOMRIGHT", HTBOTTOMRIGHT}, {"HTBORDER", HTBORDER}, {"HTCLOSE", HTCLOSE}, {"HTHELP", HTHELP},
};

// A code outside the table is printed as its number, so an unusual answer still shows in the
// trace.
std::string hitName(LRESULT hit)
{
    for (const auto& h : kHits)
        if (h.value == hit)
            return h.name;
    return std::to_string(hit);
}

std::string messageName(UINT m)
{
    // WM_APP is 0x8000 and 0xC000 starts the registered messages, so this is the application's
    // private range: 0x8005 prints as "WM_APP+5".
    if (m >= WM_APP && m < 0xC000)
        return m == WM_APP ? "WM_APP" : "WM_APP+" + std::to_string(m - WM_APP);
    for (const auto& n : kMessages)
        if (n.value == m)
            return n.name;
    // Values with no name come out in hexadecimal. Only WM_USER itself is in the table, so
    // WM_USER+1 prints as "0x0401". Eight digits, the most a UINT needs, still fit the buffer.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", m);
    return buf;
}

bool parseMessage(const std::string& text, UINT& m)
{
    long long n = 0;
    // The bound 0x4000 keeps the sum below 0xC000, matching the range messageName prints in this
    // form.
    if (text.rfind("WM_APP+", 0) == 0 && parseInt(text.substr(7), n) && n >= 0 && n < 0x4000) {
        m = WM_APP + UINT(n);
        return true;
    }
    for (const auto& e : kMessages)
        if (text == e.name) {
            m = e.value;
            return true;
        }
    // A plain number is the last resort and has to fit 16 bits; m is left untouched when nothing
    // matches.
    if (parseInt(text, n) && n >= 0 && n <= 0xFFFF) {
        m = UINT(n);
        return true;
    }
    return false;
}

// What a window of the scenario does on its own (window options).
struct WindowOptions {
    int caption = 0;         // rows WM_NCCALCSIZE takes off the top, answering HTCAPTION
    bool captureNc = false;  // WM_NCLBUTTONDOWN captures, WM_LBUTTONUP releases
    bool track = false;      // mouse moves ask for leave notices
    // This flag and the next say that a leave notice has been asked for and has not come yet.
    // inputActions sets them and inputMessage clears them, separately for the client and the
    // non-client area.
    bool trackingClient = false;
    bool trackingNonClient = false;
};

struct Scenario {
    // Script name to handle, for windows the script can still address; destroy removes the entry.
    // The maps keyed by handle serve scenarioProc instead.
    std::map<std::string, HWND> windows;
    std::map<HWND, WindowOptions> options;
    // The pending fields carry a new window's settings into CreateWindowExA, because its first
    // messages arrive before that call has returned a handle to file them under.
    WindowOptions pendingOptions;
    uint32_t lastTime = 1000;  // the events' clock
    // Milliseconds collected by wait lines, used up by the next input event.
    uint32_t pendingWait = 0;
    std::map<HWND, std::string> names;
    std::map<HWND, int> numbers;  // creation number, from 1
    std::string pendingName;
    int pendingNumber = 0;
    int created = 0;
};

// The window procedure receives no pointer of ours, so it finds the scenario here.
Scenario* g_scenario = nullptr;

// The signed 16-bit step keeps coordinates left of or above the origin negative: a low word of
// 0xFFFF reads as -1, not 65535.
int16_t lo16(LPARAM l) { return int16_t(uint16_t(uint32_t(l))); }
int16_t hi16(LPARAM l) { return int16_t(uint16_t(uint32_t(l) >> 16)); }

// Fills the part to be painted with a pattern computed from client coordinates, not from the
// corner of the update rectangle. A partial repaint therefore yields the same pixels as a full
// one, and content that was moved or left stale stands out in a shot. k, the creation number,
// shifts red so that windows differ.
void paintPattern(HWND hwnd, int k)
{
    RECT box{};
    GetUpdateRect(hwnd, &box, FALSE);
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    int w = ps.rcPaint.right - ps.rcPaint.left;
    int h = ps.rcPaint.bottom - ps.rcPaint.top;
    if (dc && w > 0 && h > 0) {
        std::vector<uint32_t> pixels(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int cx = ps.rcPaint.left + x;
                int cy = ps.rcPaint.top + y;
                // For window 1 at client point 10,20: red is 70 + 40 = 110, green 100, blue 30,
                // packed as 0x6E641E. The mask wraps larger values, and negative coordinates too,
                // into 0..255.
                uint32_t r = uint32_t(7 * cx + 40 * k) & 255;
                uint32_t g = uint32_t(5 * cy) & 255;
                uint32_t b = uint32_t(cx + cy) & 255;
                pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = r << 16 | g << 8 | b;
            }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height marks the rows as top-down, so the first row of the buffer is the top
        // one; a positive height would turn the pattern upside down.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        SetDIBitsToDevice(dc, ps.rcPaint.left, ps.rcPaint.top, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), pixels.data(),
                          &info, DIB_RGB_COLORS);
    }
    // Needed even when nothing was drawn, since each BeginPaint has to be paired with an EndPaint.
    EndPaint(hwnd, &ps);
}

std::string pointText(LPARAM l) { return std::to_string(lo16(l)) + "," + std::to_string(hi16(l)); }

// The input side of a scenario window: its answers and the argument text of
// the input messages; false for other messages.
bool inputMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, WindowOptions& o, std::string& text,
                  LRESULT& result, bool& answered)
{
    answered = false;
    switch (msg) {
    case WM_NCHITTEST: {
        // Hit tests carry screen coordinates, hence the comparison with the window rectangle. With
        // the window's top at 100 and caption=20, rows 100 to 119 answer HTCAPTION; everything
        // else is left to the default procedure.
        RECT r{};
        GetWindowRect(hwnd, &r);
        const LONG x = lo16(lParam), y = hi16(lParam);
        if (o.caption > 0 && x >= r.left && x < r.right && y >= r.top && y < r.top + o.caption)
            result = HTCAPTION;
        else
            result = DefWindowProcA(hwnd, msg, wParam, lParam);
        answered = true;
        text = pointText(lParam) + " -> " + hitName(result);
        return true;
    }
    case WM_SETCURSOR:
    case WM_MOUSEACTIVATE:
        // The low word is the hit code, sign-extended so that negative codes such as HTERROR find
        // their name. The high word is the mouse message behind it and is read unsigned.
        text = hitName(int16_t(lo16(lParam))) + " " + messageName(UINT(uint16_t(hi16(lParam))));
        return true;
    case WM_MOUSEWHEEL:
        // The wheel distance is the signed high word of wParam, so turning back gives a negative
        // delta.
        text = "delta=" + std::to_string(int16_t(uint16_t(wParam >> 16))) + " " + pointText(lParam);
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        char buf[32];
        // Bit 30 of lParam tells whether the key was already down, which is what marks a repeated
        // key down.
        std::snprintf(buf, sizeof buf, "0x%02X repeat=%d", unsigned(wParam), (lParam >> 30) & 1 ? 1 : 0);
        text = buf;
        return true;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
        text = std::to_string(wParam);
        return true;
    case WM_HOTKEY:
        text = "id=" + std::to_string(wParam);
        return true;
    case WM_MOUSELEAVE:
        // The request is spent once the notice arrives; clearing the flag lets the next mouse move
        // ask again. The text stays empty, so the trace shows the bare message name.
        o.trackingClient = false;
        return true;
    case WM_NCMOUSELEAVE:
        o.trackingNonClient = false;
        return true;
    default:
        break;
    }
    // Non-client mouse messages carry the hit code in wParam and screen coordinates in lParam, so
    // both are printed.
    if (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK) {
        text = hitName(LRESULT(wParam)) + " " + pointText(lParam);
        return true;
    }
    // Client mouse messages need only the point. WM_MOUSEWHEEL lies just past this range and has
    // its own case above.
    if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) {
        text = pointText(lParam);
        return true;
    }
    return false;
}

// What the window options do, after the message's line is printed.
void inputActions(HWND hwnd, UINT msg, WindowOptions& o)
{
    // With the capture taken, the button's release arrives as the client message WM_LBUTTONUP even
    // outside the client area, which is why the release below waits for that one.
    if (msg == WM_NCLBUTTONDOWN && o.captureNc)
        SetCapture(hwnd);
    // The capture may have gone to another window meanwhile, so it is released only if this window
    // still holds it.
    if (msg == WM_LBUTTONUP && o.captureNc && GetCapture() == hwnd)
        ReleaseCapture();
    // TrackMouseEvent delivers one notice per request. The flags limit it to one request per visit
    // of the area instead of one per move.
    if (o.track && ((msg == WM_MOUSEMOVE && !o.trackingClient) || (msg == WM_NCMOUSEMOVE && !o.trackingNonClient))) {
        TRACKMOUSEEVENT t{sizeof t, msg == WM_MOUSEMOVE ? TME_LEAVE : TME_LEAVE | TME_NONCLIENT, hwnd, 0};
        (msg == WM_MOUSEMOVE ? o.trackingClient : o.trackingNonClient) = true;
        TrackMouseEvent(&t);
    }
}

LRESULT scenarioProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Scenario& s = *g_scenario;
    // The first message of a window comes from inside CreateWindowExA, so its name, number and
    // options are taken from the pending fields here. Later messages find the entry and ignore
    // those fields.
    if (!s.names.count(hwnd)) {
        s.names[hwnd] = s.pendingName;
        s.numbers[hwnd] = s.pendingNumber;
        s.options[hwnd] = s.pendingOptions;
    }
    // The reference stays good while handling this message makes other windows, since inserting
    // into a std::map does not move its elements.
    WindowOptions& o = s.options[hwnd];
    std::string line = s.names[hwnd] + " " + messageName(msg);
    // The line is printed before the message is handled, so that what the
    // handling sends follows it; a hit test prints its answer, so it is made first.
    std::string text;
    LRESULT answer = 0;
    bool answered = false;
    if (msg == WM_NCHITTEST) {
        inputMessage(hwnd, msg, wParam, lParam, o, text, answer, answered);
        std::printf("%s %s\n", line.c_str(), text.c_str());
        return answer;
    }
    if (msg == WM_NCCALCSIZE && o.caption > 0) {
        // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
        // proposed window; otherwise it points to a plain RECT.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        // The minimum stops the client area from turning inside out: top 100, bottom 110 and
        // caption=20 give a top of 110, an empty client area, not 120.
        r->top = std::min(r->top + o.caption, r->bottom);
    }
    switch (msg) {
    case WM_NCCALCSIZE:
        line += wParam ? " calc=1" : " calc=0";
        break;
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        line += " " + std::to_string(wp->x) + "," + std::to_string(wp->y) + "," + std::to_string(wp->cx) + "," +
                std::to_string(wp->cy);
        break;
    }
    case WM_MOVE:
    case WM_SIZE:
        line += " " + std::to_string(lo16(lParam)) + "," + std::to_string(hi16(lParam));
        break;
    case WM_PAINT: {
        RECT r{};
        // The update rectangle has to be read now, because BeginPaint in paintPattern validates
        // it. FALSE keeps the query from erasing the background.
        GetUpdateRect(hwnd, &r, FALSE);
        line += " update=" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                "," + std::to_string(r.bottom);
        break;
    }
    case WM_TIMER:
        line += " id=" + std::to_string(wParam);
        break;
    default:
        if (inputMessage(hwnd, msg, wParam, lParam, o, text, answer, answered) && !text.empty())
            line += " " + text;
        break;
    }
    std::printf("%s\n", line.c_str());
    // Must follow the printing, because SetCapture and ReleaseCapture can send messages whose
    // lines belong below this one.
    inputActions(hwnd, msg, o);
    // The rectangle is already adjusted; returning 0 keeps it as the client area without the
    // default procedure working on it again.
    if (msg == WM_NCCALCSIZE && o.caption > 0)
        return 0;
    if (msg == WM_PAINT) {
        paintPattern(hwnd, s.numbers[hwnd]);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Turns names joined by bars into SWP_ bits: "NOSIZE|NOMOVE" gives 1 | 2 = 3. One unknown name
// fails the whole text, and flags may then hold the bits of the names before it.
bool parseFlags(const std::string& text, UINT& flags)
{
    // NamedMessage serves here merely as a pair of name and number.
    static const NamedMessage names[] = {
        {"NOSIZE", SWP_NOSIZE}, {"NOMOVE", SWP_NOMOVE}, {"NOZORDER", SWP_NOZORDER}, {"NOREDRAW", SWP_NOREDRAW},
        {"NOACTIVATE", SWP_NOACTIVATE}, {"FRAMECHANGED", SWP_FRAMECHANGED}, {"SHOWWINDOW", SWP_SHOWWINDOW},
        {"HIDEWINDOW", SWP_HIDEWINDOW}, {"NOCOPYBITS", SWP_NOCOPYBITS}, {"NOOWNERZORDER", SWP_NOOWNERZORDER},
        {"NOSENDCHANGING", SWP_NOSENDCHANGING},
    };
    flags = 0;
    if (text == "0")
        return true;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, '|')) {
        bool found = false;
        for (const auto& n : names)
            if (part == n.name) {
                flags |= n.value;
                found = true;
            }
        if (!found)
            return false;
    }
    return true;
}

// Handles what is queued and returns without waiting. WM_QUIT is taken out and dropped, so it
// cannot end the scenario early.
void pumpIdle()
{
    MSG m{};
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE))
        if (m.message != WM_QUIT) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
}

void pumpFor(int ms)
{
    // The deadline is fixed once on the monotonic clock, so time spent in handlers counts towards
    // it.
    uint64_t end = plat::monotonicMilliseconds() + uint64_t(ms);
    MSG m{};
    for (;;) {
        if (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message != WM_QUIT) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            // The queue is drained before the clock is looked at. Even "pump 0" handles what is
            // waiting, and a steady flow of messages can hold the loop past its deadline.
            continue;
        }
        uint64_t now = plat::monotonicMilliseconds();
        if (now >= end)
            return;
        // Sleeps at most for the time left, so a timer due earlier can be handled and the loop
        // still ends on time. runLine caps the span at 600000, so the cast fits.
        plat::EventLoop::current().waitForWork(int(end - now));
    }
}

bool writeShot(HWND hwnd, const std::string& path, std::string& error)
{
    // The client rectangle starts at 0,0, so its right and bottom are also the width and height of
    // the picture.
    RECT c{};
    GetClientRect(hwnd, &c);
    return writeSurfaceRectPpm(hwnd, 0, 0, c.right, c.bottom, path, error);
}

// Four numbers separated by commas; whether they mean a position and size or four edges is up to
// the verb.
bool parseBox(const std::string& text, std::vector<int32_t>& v) { return parseInt32List(text, ',', 4, v); }

// The events' own clock: 1 ms between events, or what `wait` asked.
uint32_t nextTime(Scenario& s)
{
    // Starting at 1000, "wait 50" and "wait 20" give the next event the time 1070, and the one
    // after it 1071.
    s.lastTime += s.pendingWait ? s.pendingWait : 1;
    s.pendingWait = 0;
    return s.lastTime;
}

void feed(Scenario& s, plat::InputEvent e)
{
    // The time is set here, at posting, so events get strictly rising times in script order
    // whatever the real clock does.
    e.time = nextTime(s);
    plat::postInput(e);
}

bool parseHex(const std::string& text, uint32_t& v)
{
    // Four characters leave room for a "0x" prefix, which strtoul accepts in base 16. "1B" and
    // "0x1B" both give 27.
    if (text.empty() || text.size() > 4)
        return false;
    char* end = nullptr;
    const unsigned long n = std::strtoul(text.c_str(), &end, 16);
    // Anything left after the digits makes the text invalid, and the value must fit one byte.
    if (*end || n > 0xFF)
        return false;
    v = uint32_t(n);
    return true;
}

// The code points of UTF-8 text; false for bytes that are no UTF-8.
bool codePoints(const std::string& text, std::vector<uint32_t>& out)
{
    for (std::size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        // The top bits of the first byte give the length of the sequence; 0 stands for a byte that
        // cannot begin one, such as a stray continuation byte. The test below also rejects a
        // sequence the text cuts short.
        const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (!n || i + std::size_t(n) > text.size())
            return false;
        // The mask strips the length marker from the first byte, and each further byte adds six
        // bits. For C3 A4, 0xC3 & 0x1F is 3, and 3 << 6 | 0x24 is 0xE4.
        uint32_t c = n == 1 ? b : uint32_t(b) & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            const uint8_t t = uint8_t(text[i + std::size_t(k)]);
            if ((t >> 6) != 2)
                return false;
            c = c << 6 | (t & 0x3F);
        }
        out.push_back(c);
        i += std::size_t(n);
    }
    return true;
}

// The virtual key that types a character: letters and digits their upper
// case, the space its key, anything else the key for typed characters.
uint32_t keyOf(uint32_t c)
{
    // Virtual key codes of letters equal their upper-case ASCII codes, so 'a' becomes 0x41. The
    // character itself travels separately as the event's codePoint.
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
        return c;
    return 0xE7;
}

// The input verbs; false with error empty when the verb is none of them.
bool runInputLine(Scenario& s, const std::vector<std::string>& w, std::string& error)
{
    using T = plat::InputEvent::Type;
    const std::string& verb = w[0];
    std::vector<int32_t> v;
    plat::InputEvent e;
    if (verb == "move" || verb == "down" || verb == "up") {
        // The size is tested first, so w[1] is not read when it is absent. The word "right" is
        // accepted for down and up but not for move.
        if (w.size() < 2 || !parseInt32List(w[1], ',', 2, v) || w.size() > 3 ||
            (w.size() == 3 && (verb == "move" || w[2] != "right"))) {
            error = verb == "move" ? "move X,Y" : verb + " X,Y [right]";
            return false;
        }
        e.type = verb == "move" ? T::Move : verb == "down" ? T::ButtonDown : T::ButtonUp;
        e.x = v[0];
        e.y = v[1];
        e.button = w.size() == 3 ? 3 : 1;
        feed(s, e);
        // Pumping at once puts the messages of this event under its own script line, ahead of the
        // next one's echo.
        pumpIdle();
        return true;
    }
    if (verb == "wheel") {
        long long n = 0;
        // The range is that of a signed 16-bit number, the width in which WM_MOUSEWHEEL carries
        // the distance.
        if (w.size() != 2 || !parseInt(w[1], n) || n < -32768 || n > 32767) {
            error = "wheel N";
            return false;
        }
        e.type = T::Wheel;
        e.wheelDelta = int(n);
        feed(s, e);
        pumpIdle();
        return true;
    }
    if (verb == "key") {
        uint32_t vk = 0;
        bool up = false;
        bool repeat = false;
        bool ok = w.size() >= 2 && parseHex(w[1], vk);
        for (std::size_t i = 2; ok && i < w.size(); ++i) {
            if (w[i] == "up")
                up = true;
            else if (w[i] == "repeat")
                repeat = true;
            else
                ok = false;
        }
        if (!ok) {
            error = "key VK [up] [repeat] (VK in hexadecimal)";
            return false;
        }
        e.type = up ? T::KeyUp : T::KeyDown;
        e.vk = vk;
        e.repeat = repeat;
        feed(s, e);
        pumpIdle();
        return true;
    }
    if (verb == "type") {
        std::vector<uint32_t> chars;
        if (w.size() != 2 || !codePoints(w[1], chars)) {
            error = "type TEXT";
            return false;
        }
        // Each character is a key down that carries the code point and a key up without one. Both
        // take a tick of the events' clock: from 1000, "ab" uses the times 1001 to 1004.
        for (uint32_t c : chars) {
            e.vk = keyOf(c);
            e.codePoint = c;
            e.type = T::KeyDown;
            feed(s, e);
            e.type = T::KeyUp;
            e.codePoint = 0;
            feed(s, e);
            pumpIdle();
        }
        return true;
    }
    if (verb == "wait") {
        long long ms = 0;
        if (w.size() != 2 || !parseInt(w[1], ms) || ms < 1 || ms > 600000) {
            error = "wait MS";
            return false;
        }
        // No real time passes here; the waits add up until nextTime spends them. To let real
        // timers run out, a script uses sleep or pump.
        s.pendingWait += uint32_t(ms);
        return true;
    }
    if (verb == "focus") {
        if (w.size() != 2 || !s.windows.count(w[1])) {
            error = "focus NAME";
            return false;
        }
        const HWND h = s.windows[w[1]];
        // The window is brought to the front first and then given the focus by name, since
        // activation alone need not leave the focus on it, for instance when it is a child.
        SetForegroundWindow(h);
        SetFocus(h);
        pumpIdle();
        return true;
    }
    if (verb == "hotkey") {
        long long id = 0;
        uint32_t vk = 0;
        UINT mods = 0;
        // 0xBFFF is the highest hot key id Windows leaves to applications. Testing the window name
        // here keeps the lookup below from adding an empty entry to the map.
        bool ok = w.size() == 5 && s.windows.count(w[1]) && parseInt(w[2], id) && id >= 0 && id <= 0xBFFF &&
                  parseHex(w[4], vk);
        if (ok && w[3] != "0") {
            std::stringstream in(w[3]);
            std::string part;
            while (ok && std::getline(in, part, '|')) {
                if (part == "ctrl")
                    mods |= MOD_CONTROL;
                else if (part == "alt")
                    mods |= MOD_ALT;
                else if (part == "shift")
                    mods |= MOD_SHIFT;
                else
                    ok = false;
            }
        }
        if (!ok) {
            error = "hotkey NAME ID MODS VK (MODS ctrl|alt|shift or 0, VK in hexadecimal)";
            return false;
        }
        // A combination that is already registered is refused, and that ends the scenario like any
        // other failed line.
        if (!RegisterHotKey(s.windows[w[1]], int(id), mods, vk)) {
            error = "the hot key is taken";
            return false;
        }
        return true;
    }
    return false;
}

// One script line; false with a reason when it cannot be run.
bool runLine(Scenario& s, const std::vector<std::string>& w, std::string& error)
{
    // Looks up the window named by word i. It fills in error itself, so callers that test
    // error.empty() can tell an unknown window from otherwise bad arguments.
    auto window = [&](std::size_t i, HWND& h) {
        if (i >= w.size() || !s.windows.count(w[i])) {
            error = "unknown window";
            return false;
        }
        h = s.windows[w[i]];
        return true;
    };
    const std::string& verb = w[0];
    HWND h = 0;
    std::vector<int32_t> v;
    if (verb == "window") {
        // A name still in use is refused, as later lines could no longer tell the two windows
        // apart.
        if (w.size() < 3 || !parseBox(w[2], v) || s.windows.count(w[1])) {
            error = "window NAME X,Y,W,H [child-of=NAME] [clipchildren] [caption=H] [dblclks] [capture-nc] [track]";
            return false;
        }
        HWND parent = 0;
        DWORD style = WS_POPUP;
        const char* cls = "GhToolTraceWindow";
        // Starts from the defaults, so options of the window made before do not carry over.
        s.pendingOptions = WindowOptions{};
        for (std::size_t i = 3; i < w.size(); ++i) {
            long long rows = 0;
            // A malformed or out-of-range caption does not match here and drops through to the
            // "unknown option" error below.
            if (w[i].rfind("caption=", 0) == 0 && parseInt(w[i].substr(8), rows) && rows >= 0 && rows <= 10000) {
                s.pendingOptions.caption = int(rows);
                continue;
            }
            if (w[i] == "dblclks") {
                // Double-click messages go only to windows whose class has CS_DBLCLKS, so the
                // choice has to be made through the class.
                cls = "GhToolTraceWindowDbl";
                continue;
            }
            if (w[i] == "capture-nc" || w[i] == "track") {
                (w[i] == "track" ? s.pendingOptions.track : s.pendingOptions.captureNc) = true;
                continue;
            }
            if (w[i].rfind("child-of=", 0) == 0) {
                auto it = s.windows.find(w[i].substr(9));
                if (it == s.windows.end()) {
                    error = "unknown parent";
                    return false;
                }
                parent = it->second;
                style = WS_CHILD;
            } else if (w[i] == "clipchildren") {
                style |= WS_CLIPCHILDREN;
            } else {
                error = "unknown option " + w[i];
                return false;
            }
        }
        // Must be set before CreateWindowExA, which already runs scenarioProc for the new window.
        s.pendingName = w[1];
        s.pendingNumber = ++s.created;
        HWND made = CreateWindowExA(0, cls, w[1].c_str(), style, v[0], v[1], v[2], v[3], parent, 0,
                                    0, nullptr);
        if (!made) {
            error = "the window was not made";
            return false;
        }
        s.windows[w[1]] = made;
        return true;
    }
    if (verb == "show" || verb == "hide" || verb == "update" || verb == "destroy") {
        if (!window(1, h))
            return false;
        if (verb == "show")
            ShowWindow(h, SW_SHOW);
        else if (verb == "hide")
            ShowWindow(h, SW_HIDE);
        else if (verb == "update")
            UpdateWindow(h);
        else {
            // The messages sent during destruction are still printed under the window's name,
            // which scenarioProc takes from its own map. After the erase the script may use the
            // name again.
            DestroyWindow(h);
            s.windows.erase(w[1]);
        }
        return true;
    }
    if (verb == "setpos") {
        UINT flags = 0;
        if (!window(1, h) || w.size() < 3 || !parseFlags(w[2], flags) || (w.size() > 3 && !parseBox(w[3], v))) {
            error = error.empty() ? "setpos NAME FLAGS [X,Y,W,H]" : error;
            return false;
        }
        // Without a box, position and size are zero, which suits NOMOVE and NOSIZE; lacking those
        // flags, the window really goes to 0,0 with no size.
        if (v.empty())
            v = {0, 0, 0, 0};
        SetWindowPos(h, 0, v[0], v[1], v[2], v[3], flags);
        return true;
    }
    if (verb == "invalidate") {
        if (!window(1, h))
            return false;
        bool erase = false;
        bool haveRect = false;
        for (std::size_t i = 2; i < w.size(); ++i) {
            if (w[i] == "erase")
                erase = true;
            else if (parseBox(w[i], v))
                haveRect = true;
            else {
                error = "invalidate NAME [L,T,R,B] [erase]";
                return false;
            }
        }
        RECT r = haveRect ? RECT{v[0], v[1], v[2], v[3]} : RECT{};
        // A null rectangle invalidates the whole client area, so leaving out the box differs from
        // giving an empty one.
        InvalidateRect(h, haveRect ? &r : nullptr, erase);
        return true;
    }
    if (verb == "scroll") {
        if (!window(1, h) || w.size() < 3 || !parseInt32List(w[2], ',', 2, v)) {
            error = "scroll NAME DX,DY [children]";
            return false;
        }
        // The strip uncovered by the scroll is invalidated and marked for erasing, so its repaint
        // shows up in the trace as messages.
        UINT flags = SW_INVALIDATE | SW_ERASE;
        if (w.size() > 3 && w[3] == "children")
            flags |= SW_SCROLLCHILDREN;
        ScrollWindowEx(h, v[0], v[1], nullptr, nullptr, 0, nullptr, flags);
        return true;
    }
    if (verb == "region") {
        if (!window(1, h) || w.size() < 3) {
            error = "region NAME round:L,T,R,B,W,H|none";
            return false;
        }
        if (w[2] == "none") {
            // A null region takes the shape away and gives the window its full rectangle back.
            SetWindowRgn(h, 0, TRUE);
            return true;
        }
        if (w[2].rfind("round:", 0) != 0 || !parseInt32List(w[2].substr(6), ',', 6, v)) {
            error = "region NAME round:L,T,R,B,W,H|none";
            return false;
        }
        // Once SetWindowRgn has accepted the region, the system owns it; deleting it here would
        // pull it from under the window.
        SetWindowRgn(h, CreateRoundRectRgn(v[0], v[1], v[2], v[3], v[4], v[5]), TRUE);
        return true;
    }
    if (verb == "post" || verb == "send") {
        UINT m = 0;
        if (!window(1, h) || w.size() < 3 || !parseMessage(w[2], m)) {
            error = verb + " NAME MSG";
            return false;
        }
        // A sent message is handled before the call returns, so its line follows directly. A
        // posted one stays in the queue until a later line pumps.
        if (verb == "post")
            PostMessageA(h, m, 0, 0);
        else
            SendMessageA(h, m, 0, 0);
        return true;
    }
    if (verb == "timer" || verb == "killtimer") {
        long long id = 0;
        long long ms = 0;
        if (!window(1, h) || w.size() < 3 || !parseInt(w[2], id) || id < 0 ||
            (verb == "timer" && (w.size() < 4 || !parseInt(w[3], ms) || ms < 0 || ms > 0x7fffffff))) {
            error = verb == "timer" ? "timer NAME ID MS" : "killtimer NAME ID";
            return false;
        }
        // Starting a timer prints nothing by itself; WM_TIMER shows up only while a later line
        // pumps. Setting an id that is already running on the window replaces that timer.
        if (verb == "timer")
            SetTimer(h, UINT_PTR(id), UINT(ms), nullptr);
        else
            KillTimer(h, UINT_PTR(id));
        return true;
    }
    if (verb == "sleep" || verb == "pump") {
        // -1 means that no time was given. For pump that selects a single pass over the queue,
        // while sleep has no such form and reports its usage.
        long long ms = -1;
        if ((w.size() > 1 && (!parseInt(w[1], ms) || ms < 0 || ms > 600000)) || (verb == "sleep" && ms < 0)) {
            error = verb == "sleep" ? "sleep MS" : "pump [MS]";
            return false;
        }
        if (verb == "sleep")
            plat::sleepMilliseconds(int(ms));
        else if (ms < 0)
            pumpIdle();
        else
            pumpFor(int(ms));
        return true;
    }
    if (verb == "shot") {
        if (!window(1, h) || w.size() < 3) {
            error = error.empty() ? "shot NAME FILE.ppm" : error;
            return false;
        }
        return writeShot(h, w[2], error);
    }
    // Tried last, when error is still empty. It stays empty only if the verb is unknown there too,
    // which is how a bad argument keeps its own usage text.
    if (runInputLine(s, w, error))
        return true;
    if (error.empty())
        error = "unknown verb " + verb;
    return false;
}

int cmdWinTrace(const Args& args)
{
    if (args.size() != 1)
        return usage("win-trace");
    std::ifstream in(args[0]);
    if (!in)
        return fail("cannot read " + args[0]);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = scenarioProc;
    wc.lpszClassName = "GhToolTraceWindow";
    RegisterClassExA(&wc);
    // The second class reuses the same structure and differs only in its name and in receiving
    // double clicks.
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "GhToolTraceWindowDbl";
    RegisterClassExA(&wc);
    Scenario scenario;
    // The scenario lives on this function's stack, so the pointer serves the windows only while
    // the script runs.
    g_scenario = &scenario;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines and comments count too, so the number in an error matches the line in the
        // script file.
        ++number;
        std::stringstream words(line);
        std::vector<std::string> w;
        std::string word;
        // Words are split at white space, so a name, a path or the text of type cannot contain a
        // blank.
        while (words >> word)
            w.push_back(word);
        if (w.empty() || w[0][0] == '#')
            continue;
        // The echo comes before the line is run, so the messages it causes appear beneath it.
        std::printf("> %s\n", line.c_str());
        std::string error;
        if (!runLine(scenario, w, error)) {
            // Writes out the buffered trace before the failure is reported, so the lines leading
            // up to it are not held back.
            std::fflush(stdout);
            return fail("line " + std::to_string(number) + ": " + error);
        }
    }
    std::fflush(stdout);
    return 0;
}

const Command kCommands[] = {
    {"win-trace", "SCRIPT",
     "run a window scenario on the headless desktop, printing each script line and each message", cmdWinTrace},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
