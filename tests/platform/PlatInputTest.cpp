// The input path, routing, capture, leave tracking, keys, hot keys, queue
// status, cursors (suite PlatInput) and focus and activation (PlatFocus).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatCursor.h"
#include "PlatFocus.h"
#include "PlatHotKey.h"
#include "PlatInput.h"
#include "PlatSystem.h"
#include "PlatWinTestKit.h"

namespace {

using T = plat::InputEvent::Type;

// One input message as a window's handler saw it, kept under the window's test name so that the
// order across several windows can be compared.
struct Rec {
    std::string window;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// The casts keep the sign, which matters for points left of or above a window: a low word of
// 0xFFB0 reads as -80, not 65456.
LONG lx(LPARAM l) { return int16_t(uint16_t(uint32_t(l))); }
LONG ly(LPARAM l) { return int16_t(uint16_t(uint32_t(l) >> 16)); }

// Leaves out painting, sizing and the like, which would upset the exact message lists. The key
// range includes WM_CHAR and WM_SYSCHAR and the mouse range includes WM_MOUSEWHEEL, so these need
// no entry of their own.
bool isInput(UINT m)
{
    return m == WM_NCHITTEST || m == WM_SETCURSOR || m == WM_MOUSEACTIVATE || m == WM_CAPTURECHANGED ||
           m == WM_MOUSELEAVE || m == WM_NCMOUSELEAVE || m == WM_HOTKEY || m == WM_ACTIVATE ||
           m == WM_NCACTIVATE || m == WM_ACTIVATEAPP || m == WM_SETFOCUS || m == WM_KILLFOCUS ||
           (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) || (m >= WM_KEYFIRST && m <= WM_KEYLAST) ||
           (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST);
}

// Fixture behind both suites. event() and key() feed input through plat::postInput, a pump takes
// it from the queue and dispatches it, and the handlers installed by make() append what arrives to
// m_recs. Creating, showing and focusing windows leaves records too, so tests clear m_recs before
// the part they measure.
class Input : public testing::Test {
protected:
    void SetUp() override
    {
        wintest::take();
        // The clip rectangle and the capture outlast a test and would clamp or redirect the next
        // one's input.
        ClipCursor(nullptr);
        ReleaseCapture();
    }
    void TearDown() override
    {
        // Destroying a parent or owner takes its children and owned windows along, so a later
        // handle in the list may be dead already. The handlers hold this, so the windows have to
        // go before the fixture does.
        for (HWND h : m_windows)
            if (IsWindow(h))
                DestroyWindow(h);
        wintest::pump();
        // Leave no button or key down for the next test.
        for (int b = 1; b <= 3; ++b)
            event(T::ButtonUp, 0, 0, b);
        for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU, UINT('A'), VK_F9})
            key(T::KeyUp, vk);
        wintest::pump();
        m_recs.clear();
    }

    // A shown window whose input messages are recorded; answers a hit test
    // of HTCAPTION in its top `caption` rows.
    HWND make(const std::string& name, RECT r, HWND parent = 0, DWORD style = 0, int caption = 0,
              const char* cls = "GhTestWindow")
    {
        wintest::registerClass();
        // The handle is known only once CreateWindowExA returns, but the window procedure already
        // runs during that call. Until then the name stands under the null handle.
        wintest::state().names[HWND(0)] = name;
        // A parent makes this a child window, with r relative to the parent's client area. With
        // WS_POPUP in style the same argument names an owner instead, and r is in screen
        // coordinates.
        const DWORD s = style | (parent && !(style & WS_POPUP) ? WS_CHILD : WS_POPUP);
        HWND h = CreateWindowExA(0, cls, name.c_str(), s, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 parent, 0, 0, nullptr);
        wintest::state().names[h] = name;
        // Set after creation, so the creation messages are not recorded, but before ShowWindow, so
        // those of showing are. name and caption are copied because the handler outlives this
        // call. It returns true only when it has filled in result.
        wintest::state().handlers[h] = [this, name, caption](HWND hwnd, UINT msg, WPARAM w, LPARAM l,
                                                            LRESULT& result) {
            if (isInput(msg))
                m_recs.push_back(Rec{name, msg, w, l});
            if (msg == WM_NCHITTEST && caption > 0) {
                RECT wr{};
                GetWindowRect(hwnd, &wr);
                // WM_NCHITTEST carries screen coordinates, so they are compared with the window
                // rectangle as they are. With a top of 100 and a caption of 20, rows 100 to 119
                // count as caption.
                if (ly(l) >= wr.top && ly(l) < wr.top + caption && lx(l) >= wr.left && lx(l) < wr.right) {
                    result = HTCAPTION;
                    return true;
                }
            }
            return false;
        };
        ShowWindow(h, SW_SHOW);
        m_windows.push_back(h);
        wintest::pump();
        return h;
    }

    void event(T type, int x, int y, int button = 1)
    {
        plat::InputEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.button = button;
        e.time = (m_time += 1);
        plat::postInput(e);
    }
    // A ch of 0 supplies no character. Keys such as VK_BACK still yield a WM_CHAR, through
    // TranslateMessage in pump().
    void key(T type, UINT vk, uint32_t ch = 0, bool repeat = false)
    {
        plat::InputEvent e;
        e.type = type;
        e.vk = vk;
        e.codePoint = ch;
        e.repeat = repeat;
        e.time = (m_time += 1);
        plat::postInput(e);
    }
    void click(int x, int y)
    {
        event(T::ButtonDown, x, y);
        event(T::ButtonUp, x, y);
    }
    // Dispatches with character translation until nothing is ready.
    void pump()
    {
        MSG m{};
        while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // The recorded messages of the given numbers, as "name MSG".
    std::vector<Rec> recorded(std::initializer_list<UINT> kinds)
    {
        // Keeps the order of arrival whatever the order of kinds, so index 0 is the earliest
        // match.
        std::vector<Rec> out;
        for (const Rec& r : m_recs)
            for (UINT k : kinds)
                if (r.msg == k)
                    out.push_back(r);
        return out;
    }
    std::vector<UINT> messagesOf(const std::string& window)
    {
        std::vector<UINT> out;
        for (const Rec& r : m_recs)
            if (r.window == window)
                out.push_back(r.msg);
        return out;
    }

    std::vector<Rec> m_recs;
    std::vector<HWND> m_windows;
    // Made-up clock in milliseconds. Each fed event moves it on by 1, and tests add to it to open
    // a gap between clicks.
    uint32_t m_time = 100000;
};

using PlatInput = Input;
using PlatFocus = Input;

TEST_F(PlatInput, CaptionPressCapturesAndMovesArriveInClientCoordinates)
{
    HWND w = make("w", RECT{100, 100, 400, 300}, 0, 0, 20);
    // The init capture copies the old handler before the assignment replaces it, so recording and
    // the caption hit test still run first. The capture lasts from the caption press to the
    // button's release.
    wintest::state().handlers[w] = [base = wintest::state().handlers[w]](HWND h, UINT m, WPARAM wp, LPARAM lp,
                                                                         LRESULT& r) {
        const bool done = base(h, m, wp, lp, r);
        if (m == WM_NCLBUTTONDOWN)
            SetCapture(h);
        if (m == WM_LBUTTONUP)
            ReleaseCapture();
        return done;
    };
    event(T::Move, 150, 110);
    pump();
    ASSERT_EQ(recorded({WM_NCMOUSEMOVE}).size(), 1u);
    EXPECT_EQ(recorded({WM_NCMOUSEMOVE})[0].wParam, WPARAM(HTCAPTION));
    EXPECT_EQ(lx(recorded({WM_NCMOUSEMOVE})[0].lParam), 150);  // screen coordinates
    ASSERT_EQ(recorded({WM_SETCURSOR}).size(), 1u);
    EXPECT_EQ(lx(recorded({WM_SETCURSOR})[0].lParam), HTCAPTION);
    m_recs.clear();

    // Activated beforehand, so that the press below brings no activation messages into the exact
    // sequence.
    SetActiveWindow(w);
    pump();
    m_recs.clear();
    event(T::ButtonDown, 150, 110);
    pump();
    EXPECT_EQ(GetCapture(), w);
    // This point is outside the window, so only the capture brings the move to it. Each move is
    // pumped on its own because moves still queued would merge.
    event(T::Move, 20, 30);
    pump();
    event(T::Move, 700, 600);
    pump();
    event(T::ButtonUp, 700, 600);
    pump();
    EXPECT_EQ(GetCapture(), HWND(0));
    std::vector<UINT> seen;
    for (const Rec& r : m_recs)
        if (r.msg != WM_NCHITTEST && r.msg != WM_SETCURSOR)
            seen.push_back(r.msg);
    // The press is a non-client message because the hit test answers HTCAPTION. The release is a
    // client message because the window holds the capture by then. WM_CAPTURECHANGED follows from
    // the ReleaseCapture call in the handler.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_MOUSEMOVE, WM_MOUSEMOVE, WM_LBUTTONUP,
                                       WM_CAPTURECHANGED}));
    // While captured no hit test is asked and points are client coordinates.
    EXPECT_EQ(recorded({WM_NCHITTEST}).size(), 1u);
    // The single hit test counted above belongs to the press, which came before the capture.
    auto moves = recorded({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 2u);
    // The popup has no border, so its client origin is its corner (100, 100): x is 20 - 100 = -80
    // here and 700 - 100 = 600 for the second move.
    EXPECT_EQ(lx(moves[0].lParam), 20 - 100);
    EXPECT_EQ(ly(moves[0].lParam), 30 - 100);
    EXPECT_EQ(moves[0].wParam, MK_LBUTTON);
    EXPECT_EQ(lx(moves[1].lParam), 600);
}

TEST_F(PlatInput, DoubleClicksNeedTheClassStyleAndComeWithinTimeAndDistance)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = wintest::logProc;
    wc.lpszClassName = "GhTestDblClkWindow";
    RegisterClassExA(&wc);
    // gap is the time from the first release to the second press, dx the sideways distance between
    // the presses, and dbl whether the second press ends a double click. The cases sit on both
    // sides of the limits: 300 and 600 ms, 4 and 5 pixels.
    struct Case {
        const char* cls;
        uint32_t gap;
        int dx;
        bool dbl;
    } const cases[] = {
        {"GhTestDblClkWindow", 300, 0, true},  {"GhTestDblClkWindow", 600, 0, false},
        {"GhTestDblClkWindow", 300, 4, true},  {"GhTestDblClkWindow", 300, 5, false},
        {"GhTestWindow", 300, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " gap " + std::to_string(c.gap) + " dx " + std::to_string(c.dx));
        HWND w = make("d", RECT{10, 10, 110, 110}, 0, 0, 0, c.cls);
        click(50, 50);
        // With the first press at t, its release is at t + 1. Adding gap - 1 here and 1 in event()
        // puts the next press at t + 1 + gap, so a gap of 300 means 301 ms from press to press.
        m_time += c.gap - 1;
        click(50 + c.dx, 50);
        click(50 + c.dx, 50);  // a third press starts a new pair
        pump();
        std::vector<UINT> presses;
        for (const Rec& r : recorded({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}))
            presses.push_back(r.msg);
        // The third press comes 1 ms after the second: it pairs with it unless
        // the second was the end of a pair.
        const bool classHas = std::string(c.cls) == "GhTestDblClkWindow";
        const UINT third = !c.dbl && classHas ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        EXPECT_EQ(presses, (std::vector<UINT>{WM_LBUTTONDOWN, UINT(c.dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN), third}));
        DestroyWindow(w);
        m_recs.clear();
        // The jump keeps the first press of the next case from pairing with the last press of this
        // one.
        m_time += 10000;
    }
}

TEST_F(PlatInput, DisabledWindowsAndTheOwnerOfAModalWindowGetNoInput)
{
    HWND owner = make("owner", RECT{0, 0, 400, 400});
    HWND child = make("child", RECT{10, 10, 60, 60}, owner);
    // WS_POPUP makes this a window owned by owner, not its child, so it stays enabled when the
    // owner is disabled.
    make("modal", RECT{200, 200, 300, 300}, owner, WS_POPUP);
    HWND lone = make("lone", RECT{500, 0, 600, 100});
    SetFocus(child);
    m_recs.clear();
    EnableWindow(owner, FALSE);  // as a modal loop does
    EnableWindow(lone, FALSE);
    click(20, 20);    // the owner's child
    click(100, 100);  // the owner
    click(550, 50);   // a disabled window
    // Queued ahead of the click that activates the modal window. After that click the key would go
    // to the modal window and the check for no WM_KEYDOWN would fail.
    key(T::KeyDown, 'A', 'a');
    click(250, 250);  // the modal window
    pump();
    // Activating the modal window deactivates the owner: no input, though.
    for (const Rec& r : m_recs)
        if (r.window != "modal") {
            SCOPED_TRACE(r.window + " " + std::to_string(r.msg));
            EXPECT_TRUE(r.msg == WM_NCACTIVATE || r.msg == WM_ACTIVATE || r.msg == WM_KILLFOCUS);
        }
    EXPECT_FALSE(recorded({WM_LBUTTONDOWN}).empty());
    for (const Rec& r : recorded({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_CHAR}))
        EXPECT_EQ(r.window, "modal");
    EXPECT_EQ(recorded({WM_KEYDOWN}).size(), 0u);  // the focus was in the disabled owner
    // The same click now arrives, which shows that the disabled state alone held it back.
    EnableWindow(owner, TRUE);
    m_recs.clear();
    click(100, 100);
    pump();
    EXPECT_EQ(recorded({WM_LBUTTONDOWN}).size(), 1u);
    EXPECT_EQ(recorded({WM_LBUTTONDOWN})[0].window, "owner");
}

TEST_F(PlatInput, QueueStatusSeesInputBeforeItIsDispatched)
{
    HWND w = make("w", RECT{0, 0, 100, 100});
    SetFocus(w);
    pump();
    // The high word of the answer tells what is queued now, the low word what has come since the
    // last call. This call uses up what is new, so the next one must answer 0.
    GetQueueStatus(QS_ALLINPUT);
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
    EXPECT_FALSE(GetInputState());
    event(T::Move, 10, 10);
    DWORD status = GetQueueStatus(QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON);
    EXPECT_EQ(status >> 16, QS_MOUSEMOVE);
    EXPECT_EQ(status & 0xFFFF, QS_MOUSEMOVE);
    EXPECT_EQ(GetQueueStatus(QS_MOUSEMOVE) & 0xFFFF, 0u);  // no longer new
    EXPECT_FALSE(GetInputState());  // a move is no button or key
    event(T::ButtonDown, 10, 10);
    key(T::KeyDown, 'A', 'a');
    // The mask 7 is QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON, or 1 + 2 + 4. Only the high word is
    // compared, since the move is queued but no longer new.
    EXPECT_EQ(GetQueueStatus(7) >> 16, QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON);
    EXPECT_TRUE(GetInputState());
    // A pending press is seen (not removed) through the message filter.
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, w, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_LBUTTONDOWN);
    // Three events were fed 1 ms apart: the move at m_time - 2, the press at m_time - 1 and the
    // key at m_time.
    EXPECT_EQ(m.time, m_time - 1);
    EXPECT_TRUE(recorded({WM_LBUTTONDOWN}).empty());
    // Removing one mouse message takes the move, the first in the queue.
    ASSERT_TRUE(PeekMessageA(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    EXPECT_EQ(m.message, WM_MOUSEMOVE);
    EXPECT_EQ(GetMessageTime(), LONG(m_time - 2));
    pump();
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT) >> 16, 0u);
    EXPECT_FALSE(GetInputState());
    EXPECT_EQ(recorded({WM_LBUTTONDOWN}).size(), 1u);
    // The move was taken out by the PeekMessageA call above and not dispatched, so no handler saw
    // it.
    EXPECT_EQ(recorded({WM_MOUSEMOVE}).size(), 0u);
    EXPECT_EQ(recorded({WM_CHAR}).size(), 1u);
}

TEST_F(PlatInput, MovesStillQueuedMerge)
{
    make("w", RECT{0, 0, 100, 100});
    // Nothing is pumped between the three moves, so they meet in the queue and only the last
    // position arrives.
    event(T::Move, 10, 10);
    event(T::Move, 20, 20);
    event(T::Move, 30, 30);
    pump();
    auto moves = recorded({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(lx(moves[0].lParam), 30);
}

TEST_F(PlatInput, LeaveIsPostedOnceWhenThePointerGoesIntoAChildAndWaitsForTheCapture)
{
    HWND w = make("w", RECT{0, 0, 200, 200});
    make("c", RECT{100, 100, 150, 150}, w);
    event(T::Move, 10, 10);
    pump();
    // A request is used up by the leave it brings, so the later parts of this test call
    // TrackMouseEvent again with the same structure.
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, w, 0};
    ASSERT_TRUE(TrackMouseEvent(&t));
    event(T::Move, 20, 20);
    pump();
    EXPECT_TRUE(recorded({WM_MOUSELEAVE}).empty());
    // The point is still inside the rectangle of w, but the child covers (100, 100) to (150, 150),
    // so the pointer counts as having left w.
    event(T::Move, 110, 110);  // into the child
    pump();
    EXPECT_EQ(recorded({WM_MOUSELEAVE}).size(), 1u);
    event(T::Move, 500, 500);
    pump();
    EXPECT_EQ(recorded({WM_MOUSELEAVE}).size(), 1u);  // one per request

    // While the window holds the capture the leave waits for its end.
    m_recs.clear();
    event(T::Move, 10, 10);
    pump();
    TrackMouseEvent(&t);
    SetCapture(w);
    // The first point is over the child and the second outside both windows. Either would bring
    // the leave at once if w did not hold the capture.
    event(T::Move, 120, 120);
    event(T::Move, 600, 600);
    pump();
    EXPECT_TRUE(recorded({WM_MOUSELEAVE}).empty());
    ReleaseCapture();
    pump();
    auto leaves = recorded({WM_MOUSELEAVE, WM_CAPTURECHANGED});
    ASSERT_EQ(leaves.size(), 2u);
    // WM_CAPTURECHANGED is sent from within ReleaseCapture, while the leave is posted and arrives
    // with the next pump, hence this order.
    EXPECT_EQ(leaves[0].msg, UINT(WM_CAPTURECHANGED));
    EXPECT_EQ(leaves[1].msg, UINT(WM_MOUSELEAVE));

    // A request made outside the area is answered at once; a cancelled one never.
    m_recs.clear();
    // The pointer is still at (600, 600) from the moves above, so it is outside w when the request
    // is made.
    TrackMouseEvent(&t);
    pump();
    EXPECT_EQ(recorded({WM_MOUSELEAVE}).size(), 1u);
    // The pointer has to be back inside before the next request, or that would be answered at once
    // as well and there would be nothing left to cancel.
    event(T::Move, 10, 10);
    pump();
    TrackMouseEvent(&t);
    TRACKMOUSEEVENT cancel{sizeof cancel, TME_LEAVE | TME_CANCEL, w, 0};
    TrackMouseEvent(&cancel);
    event(T::Move, 600, 600);
    pump();
    // The one leave counted is that of the earlier request made from outside. The cancelled
    // request adds none.
    EXPECT_EQ(recorded({WM_MOUSELEAVE}).size(), 1u);
}

TEST_F(PlatInput, ANonClientLeaveFollowsTheHitTestWhereThePointerIs)
{
    // A caption answered by the hit test alone, inside the client rectangle.
    HWND f = make("f", RECT{300, 0, 400, 100}, 0, 0, 20);
    event(T::Move, 350, 5);
    pump();
    ASSERT_EQ(recorded({WM_NCMOUSEMOVE}).size(), 1u);
    TRACKMOUSEEVENT nc{sizeof nc, TME_LEAVE | TME_NONCLIENT, f, 0};
    TrackMouseEvent(&nc);
    // TME_QUERY makes no request but fills the structure with the one in force, so dwFlags can be
    // read back.
    TRACKMOUSEEVENT query{sizeof query, TME_QUERY, f, 0};
    TrackMouseEvent(&query);
    EXPECT_EQ(query.dwFlags, TME_LEAVE | TME_NONCLIENT);
    // Row 6 is still within the 20 caption rows, so the pointer has not left the non-client area.
    event(T::Move, 351, 6);
    pump();
    EXPECT_TRUE(recorded({WM_NCMOUSELEAVE}).empty());
    // Row 50 is below the caption, where the hit test is no longer HTCAPTION. The non-client area
    // is left although the pointer stays inside the window.
    event(T::Move, 350, 50);
    pump();
    EXPECT_EQ(recorded({WM_NCMOUSELEAVE}).size(), 1u);
}

TEST_F(PlatInput, KeysGoToTheFocusWithRepeatBitsKeyStatesAndCharacters)
{
    HWND w = make("w", RECT{0, 0, 100, 100});
    SetFocus(w);
    pump();
    m_recs.clear();
    key(T::KeyDown, VK_F9);
    key(T::KeyDown, VK_F9, 0, true);
    // The async state follows input as it is fed, while GetKeyState changes only when the key
    // message is taken from the queue. The high bit means down, so a pressed key reads as
    // negative.
    EXPECT_LT(GetAsyncKeyState(VK_F9), 0);
    EXPECT_GE(GetKeyState(VK_F9), 0);  // nothing removed yet
    pump();
    EXPECT_LT(GetKeyState(VK_F9), 0);
    key(T::KeyUp, VK_F9);
    pump();
    EXPECT_GE(GetKeyState(VK_F9), 0);
    auto keys = recorded({WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].wParam, VK_F9);
    // Bit 30 tells whether the key was down before this message: 0 for the first press, 1 for the
    // repeat.
    EXPECT_EQ((keys[0].lParam >> 30) & 1, 0);
    EXPECT_EQ((keys[1].lParam >> 30) & 1, 1);
    EXPECT_EQ(keys[2].msg, UINT(WM_KEYUP));
    EXPECT_TRUE(recorded({WM_CHAR}).empty());

    // held lists keys pressed first, ch is the character fed with the key, and code is the wParam
    // the character message must have. Ctrl turns a letter into its control code, so 'A' gives 65
    // - 64 = 1 and 'Z' gives 90 - 64 = 26. Alt turns both messages into their WM_SYS forms.
    struct Case {
        std::vector<UINT> held;
        UINT vk;
        uint32_t ch;
        UINT keyMsg;
        UINT charMsg;
        WPARAM code;
    } const cases[] = {
        {{}, 'A', 'a', WM_KEYDOWN, WM_CHAR, 97},
        {{VK_SHIFT}, 'A', 'A', WM_KEYDOWN, WM_CHAR, 65},
        {{VK_LCONTROL}, 'A', 'a', WM_KEYDOWN, WM_CHAR, 1},
        {{VK_CONTROL}, 'Z', 'z', WM_KEYDOWN, WM_CHAR, 26},
        {{}, VK_BACK, 0, WM_KEYDOWN, WM_CHAR, 8},
        {{}, VK_TAB, 0, WM_KEYDOWN, WM_CHAR, 9},
        {{}, VK_RETURN, 0, WM_KEYDOWN, WM_CHAR, 13},
        {{}, VK_ESCAPE, 0, WM_KEYDOWN, WM_CHAR, 27},
        {{VK_MENU}, 'X', 'x', WM_SYSKEYDOWN, WM_SYSCHAR, 120},
        {{}, 0xE7, 0xE4, WM_KEYDOWN, WM_CHAR, 0xE4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("vk " + std::to_string(c.vk));
        for (UINT h : c.held)
            key(T::KeyDown, h);
        // The held keys bring key messages of their own. They are dispatched and cleared here so
        // that only the key under test is counted.
        pump();
        m_recs.clear();
        key(T::KeyDown, c.vk, c.ch);
        pump();
        auto down = recorded({c.keyMsg});
        ASSERT_EQ(down.size(), 1u);
        EXPECT_EQ(down[0].wParam, c.vk);
        auto chars = recorded({WM_CHAR, WM_SYSCHAR});
        ASSERT_EQ(chars.size(), 1u);
        EXPECT_EQ(chars[0].msg, c.charMsg);
        EXPECT_EQ(chars[0].wParam, c.code);
        key(T::KeyUp, c.vk);
        for (UINT h : c.held)
            key(T::KeyUp, h);
        pump();
        // Checked after every case so that no modifier leaks into the next one. One case holds
        // VK_LCONTROL, whose release must leave the common VK_CONTROL up as well.
        EXPECT_GE(GetKeyState(VK_SHIFT), 0);
        EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    }
}

TEST_F(PlatInput, HotKeyBecomesWmHotkeyEvenWhenMinimisedOrDisabled)
{
    HWND main = make("main", RECT{0, 0, 100, 100});
    HWND other = make("other", RECT{200, 0, 300, 100});
    ASSERT_TRUE(RegisterHotKey(main, 0xA000, 0, VK_F9));
    EXPECT_FALSE(RegisterHotKey(other, 1, 0, VK_F9));       // the combination is taken
    EXPECT_FALSE(RegisterHotKey(main, 0xA000, MOD_CONTROL, VK_F9));  // so is the id
    ASSERT_TRUE(RegisterHotKey(other, 2, MOD_CONTROL | MOD_SHIFT, 'K'));
    SetFocus(other);
    // Neither being minimised nor being disabled may keep the hot key from main, and the focus is
    // in the other window as well.
    ShowWindow(main, SW_MINIMIZE);
    EnableWindow(main, FALSE);
    pump();
    m_recs.clear();
    key(T::KeyDown, VK_F9);
    key(T::KeyDown, VK_CONTROL);
    key(T::KeyDown, 'K');  // Ctrl alone is not the combination: a key message
    key(T::KeyDown, VK_SHIFT);
    key(T::KeyDown, 'K', 'K');
    pump();
    auto hot = recorded({WM_HOTKEY});
    ASSERT_EQ(hot.size(), 2u);
    EXPECT_EQ(hot[0].window, "main");
    EXPECT_EQ(hot[0].wParam, 0xA000u);
    // The modifiers are in the low word and the key in the high word. VK_F9 is 0x78, so this is
    // 0x780000. Ctrl and Shift with 'K' below make 0x4B0006.
    EXPECT_EQ(hot[0].lParam, LPARAM(VK_F9 << 16));
    EXPECT_EQ(hot[1].window, "other");
    EXPECT_EQ(hot[1].lParam, LPARAM((MOD_CONTROL | MOD_SHIFT) | 'K' << 16));
    std::vector<WPARAM> downs;
    for (const Rec& r : recorded({WM_KEYDOWN}))
        downs.push_back(r.wParam);
    // F9 and the second 'K' are missing because a press that completes a hot key brings no
    // WM_KEYDOWN, not even to the focus window.
    EXPECT_EQ(downs, (std::vector<WPARAM>{VK_CONTROL, 'K', VK_SHIFT}));
    EXPECT_TRUE(UnregisterHotKey(main, 0xA000));
    EXPECT_FALSE(UnregisterHotKey(main, 0xA000));
    key(T::KeyUp, 'K');
    key(T::KeyUp, VK_SHIFT);
    DestroyWindow(other);  // its hot keys go with it
    EXPECT_TRUE(RegisterHotKey(main, 3, MOD_CONTROL | MOD_SHIFT, 'K'));
    UnregisterHotKey(main, 3);
}

TEST_F(PlatInput, WheelGoesToTheFocusAndUpItsParents)
{
    HWND parent = make("parent", RECT{0, 0, 200, 200});
    HWND child = make("child", RECT{10, 10, 50, 50}, parent);
    SetFocus(child);
    // The pointer rests outside the child, which ends at 50, yet the child gets the wheel first:
    // the focus decides, not the position.
    event(T::Move, 150, 150);
    pump();
    m_recs.clear();
    plat::InputEvent e;
    e.type = T::Wheel;
    e.wheelDelta = -120;
    e.time = ++m_time;
    plat::postInput(e);
    pump();
    auto wheels = recorded({WM_MOUSEWHEEL});
    // One turn gives two records because DefWindowProc passes a wheel message on from the child to
    // its parent.
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].window, "child");
    EXPECT_EQ(wheels[1].window, "parent");
    EXPECT_EQ(int16_t(uint16_t(wheels[0].wParam >> 16)), -120);
    // The wheel event was fed without a position, so this point comes from the move before it.
    EXPECT_EQ(lx(wheels[0].lParam), 150);  // screen coordinates of the pointer
}

TEST_F(PlatInput, ClipCursorClampsFedPositions)
{
    make("w", RECT{0, 0, 300, 300});
    RECT clip{50, 60, 100, 120};
    ClipCursor(&clip);
    // The right and bottom edges lie outside the clip rectangle: x = 10 is raised to 50 and y =
    // 500 is lowered to 120 - 1 = 119. The position is read without a pump, so it has to change as
    // the event is fed.
    event(T::Move, 10, 500);
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 119);
    // Positions set by the program are clamped in the same way, 1000 to 99 and 0 to 60.
    SetCursorPos(1000, 0);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 99);
    EXPECT_EQ(p.y, 60);
    RECT got{};
    GetClipCursor(&got);
    EXPECT_EQ(got.right, 100);
    ClipCursor(nullptr);
    event(T::Move, 10, 500);
    pump();
    GetCursorPos(&p);
    EXPECT_EQ(p.y, 500);
}

TEST_F(PlatInput, WindowFromPointSkipsHiddenAndDisabledChildren)
{
    HWND top = make("top", RECT{0, 0, 200, 200});
    HWND a = make("a", RECT{10, 10, 60, 60}, top);
    HWND b = make("b", RECT{100, 10, 150, 60}, top);
    HWND region = make("r", RECT{100, 100, 150, 150}, top);
    // The region is relative to the window, so it leaves screen points 100 to 109 in each
    // direction. The window owns the region after this call, so it is not deleted here.
    SetWindowRgn(region, CreateRectRgn(0, 0, 10, 10), FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{20, 20}), a);
    EXPECT_EQ(WindowFromPoint(POINT{105, 105}), region);
    EXPECT_EQ(WindowFromPoint(POINT{140, 140}), top);  // outside the child's region
    EnableWindow(a, FALSE);
    ShowWindow(b, SW_HIDE);
    // A disabled or hidden child lets the point fall through to the window behind it, here the
    // parent.
    EXPECT_EQ(WindowFromPoint(POINT{20, 20}), top);
    EXPECT_EQ(WindowFromPoint(POINT{120, 20}), top);
    EXPECT_EQ(WindowFromPoint(POINT{900, 900}), HWND(0));
    // These calls take client coordinates of top. It sits at (0, 0) without a border, so the
    // numbers are the same as on the screen.
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{20, 20}, CWP_ALL), a);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{20, 20}, CWP_SKIPDISABLED), top);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{120, 20}, CWP_SKIPINVISIBLE), top);
    // Without flags no child is skipped, so even the hidden b is found. A point outside the parent
    // gives 0, not the parent.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{120, 20}), b);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{-5, 20}), HWND(0));
}

TEST_F(PlatInput, SetCursorAnswersThePreviousCursorAndAClassWithoutCursorKeepsIt)
{
    const HCURSOR arrow = LoadCursorA(0, IDC_ARROW);
    const HCURSOR cross = LoadCursorA(0, IDC_CROSS);
    const HCURSOR res = LoadCursorA(plat::programInstance(), "GH_TEST_CURSOR");
    ASSERT_NE(arrow, 0u);
    ASSERT_NE(cross, 0u);
    ASSERT_NE(res, 0u);
    EXPECT_EQ(arrow, plat::kCursorArrow);
    EXPECT_EQ(LoadCursorA(0, IDC_WAIT), plat::kCursorWait);  // what the base layer's wait cursor sets
    ICONINFO crossInfo{};
    ASSERT_TRUE(GetIconInfo(cross, &crossInfo));
    EXPECT_EQ(crossInfo.xHotspot, 15u);
    DeleteObject(crossInfo.hbmMask);
    DeleteObject(crossInfo.hbmColor);
    // Resource names are compared without regard to case, so this must find the cursor loaded
    // above.
    EXPECT_EQ(LoadCursorA(plat::programInstance(), "gh_test_cursor"), res);  // one handle per resource
    EXPECT_EQ(LoadCursorA(plat::programInstance(), "NO_SUCH_CURSOR"), 0u);
    EXPECT_EQ(LoadCursorA(0, MAKEINTRESOURCEA(1234)), 0u);
    const LPCSTR standards[] = {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZENWSE, IDC_SIZENESW,
                                IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_HAND, IDC_APPSTARTING, IDC_HELP};
    for (LPCSTR id : standards)
        EXPECT_NE(LoadCursorA(0, id), 0u);

    // Gives a known start, so that the answers of the next calls form a chain: each one returns
    // what the call before it set.
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(cross), arrow);
    EXPECT_EQ(SetCursor(res), cross);
    EXPECT_EQ(GetCursor(), res);
    EXPECT_EQ(plat::currentCursor(), res);  // one state with the base layer
    EXPECT_EQ(SetCursor(0x12345678u), 0u);  // no cursor: nothing changes
    EXPECT_EQ(GetCursor(), res);
    EXPECT_EQ(SetCursor(arrow), res);

    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(res, &info));
    // fIcon tells icons from cursors. FALSE means a cursor, for which the hot spot is read from
    // the resource.
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 1u);
    EXPECT_EQ(info.yHotspot, 2u);
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    EXPECT_TRUE(DestroyCursor(res));  // a loaded cursor stays
    // The handle still has to work after the DestroyCursor call that answered TRUE.
    EXPECT_EQ(SetCursor(res), arrow);

    // Over a window whose class has no cursor the cursor set before stays;
    // a class cursor replaces it in the client area.
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = wintest::logProc;
    wc.hCursor = LoadCursorA(0, IDC_HAND);
    wc.lpszClassName = "GhTestCursorWindow";
    RegisterClassExA(&wc);
    make("plain", RECT{0, 0, 100, 100});
    make("hand", RECT{200, 0, 300, 100}, 0, 0, 0, "GhTestCursorWindow");
    SetCursor(cross);
    event(T::Move, 50, 50);
    pump();
    EXPECT_EQ(GetCursor(), cross);
    event(T::Move, 250, 50);
    pump();
    EXPECT_EQ(GetCursor(), wc.hCursor);
    // Back over the window whose class has no cursor: the hand set by the other window stays, and
    // the cross from before does not return.
    event(T::Move, 60, 50);
    pump();
    EXPECT_EQ(GetCursor(), wc.hCursor);
    SetCursor(arrow);
}

TEST_F(PlatFocus, SwitchingBetweenTwoWindowsSendsTheActivationMessages)
{
    HWND a = make("a", RECT{0, 0, 100, 100});
    HWND b = make("b", RECT{200, 0, 300, 100});
    // Showing the windows has activated them. This drops the activation, so the next call starts
    // from no active window.
    SetActiveWindow(0);
    pump();
    m_recs.clear();
    // Turns the activation and focus records into text and empties m_recs, so each call covers
    // what happened since the last one. The number is the low word of wParam: the activation
    // state, or for the focus messages the other window's handle.
    auto sequence = [this] {
        std::vector<std::string> out;
        for (const Rec& r : m_recs) {
            const char* name = r.msg == WM_ACTIVATEAPP ? "WM_ACTIVATEAPP"
                               : r.msg == WM_NCACTIVATE ? "WM_NCACTIVATE"
                               : r.msg == WM_ACTIVATE   ? "WM_ACTIVATE"
                               : r.msg == WM_SETFOCUS   ? "WM_SETFOCUS"
                               : r.msg == WM_KILLFOCUS  ? "WM_KILLFOCUS"
                                                        : nullptr;
            if (name)
                out.push_back(r.window + " " + name + " " + std::to_string(r.wParam & 0xFFFF));
        }
        m_recs.clear();
        return out;
    };
    EXPECT_EQ(SetActiveWindow(a), HWND(0));
    // Read without a pump, since these messages are sent during SetActiveWindow and not posted.
    EXPECT_EQ(sequence(), (std::vector<std::string>{"a WM_ACTIVATEAPP 1", "a WM_NCACTIVATE 1", "a WM_ACTIVATE 1",
                                                    "a WM_SETFOCUS 0"}));
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(SetActiveWindow(b), a);
    // There is no WM_ACTIVATEAPP because both windows belong to this program. The focus messages
    // come last because DefWindowProc moves the focus when b handles WM_ACTIVATE.
    EXPECT_EQ(sequence(), (std::vector<std::string>{"a WM_NCACTIVATE 0", "a WM_ACTIVATE 0", "b WM_NCACTIVATE 1",
                                                    "b WM_ACTIVATE 1", "a WM_KILLFOCUS " + std::to_string(b & 0xFFFF),
                                                    "b WM_SETFOCUS " + std::to_string(a & 0xFFFF)}));
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetForegroundWindow(), b);
    // A press into the inactive window activates it by the click and raises it.
    click(50, 50);
    pump();
    auto s = sequence();
    // Guards the indexing below. Entries 0 and 1 take the activation from b, 2 and 3 give it to a.
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(s[0], "b WM_NCACTIVATE 0");
    EXPECT_EQ(s[3], "a WM_ACTIVATE " + std::to_string(WA_CLICKACTIVE));
    EXPECT_EQ(GetTopWindow(0), a);
    SetActiveWindow(0);
    EXPECT_EQ(sequence(), (std::vector<std::string>{"a WM_NCACTIVATE 0", "a WM_ACTIVATE 0", "a WM_ACTIVATEAPP 0",
                                                    "a WM_KILLFOCUS 0"}));
    EXPECT_EQ(GetFocus(), HWND(0));
}

TEST_F(PlatFocus, PressesIntoAChildAskMouseActivateOfItsParentFirst)
{
    HWND top = make("top", RECT{0, 0, 200, 200});
    make("child", RECT{50, 50, 100, 100}, top);
    // Activated first, so the question asked below does not depend on the window being inactive.
    SetForegroundWindow(top);
    pump();
    // Runs twice to show that the child is asked at each press, not just at the first.
    for (int i = 0; i < 2; ++i) {
        m_recs.clear();
        click(60, 60);
        pump();
        auto acts = recorded({WM_MOUSEACTIVATE});
        ASSERT_EQ(acts.size(), 2u);  // the child's DefWindowProc asks its parent
        EXPECT_EQ(acts[0].window, "child");
        EXPECT_EQ(acts[1].window, "top");
        // wParam names the top-level window even in the child's message. lParam has the hit test
        // in its low word and the mouse message in its high word.
        EXPECT_EQ(HWND(acts[0].wParam), top);
        EXPECT_EQ(lx(acts[0].lParam), HTCLIENT);
        EXPECT_EQ(UINT(uint16_t(uint32_t(acts[0].lParam) >> 16)), UINT(WM_LBUTTONDOWN));
    }
    m_recs.clear();
    click(10, 10);  // the active top-level window itself is not asked
    pump();
    EXPECT_TRUE(recorded({WM_MOUSEACTIVATE}).empty());
}

TEST_F(PlatFocus, SetFocusActivatesTheTopLevelAndThreadsAttach)
{
    HWND top = make("top", RECT{0, 0, 200, 200});
    HWND child = make("child", RECT{50, 50, 100, 100}, top);
    SetActiveWindow(0);
    SetFocus(child);  // DefWindowProc's WM_ACTIVATE focuses top on the way
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), child);
    EXPECT_EQ(SetFocus(0), child);
    EXPECT_EQ(GetFocus(), HWND(0));
    SetFocus(child);
    // When the focus window is destroyed the focus goes to no window, and its parent does not take
    // it over.
    DestroyWindow(child);
    EXPECT_EQ(GetFocus(), HWND(0));
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(top, &pid);
    EXPECT_EQ(thread, GetCurrentThreadId());
    // A thread can't be attached to itself, and the second call passes an id that is expected to
    // name no thread.
    EXPECT_FALSE(AttachThreadInput(thread, thread, TRUE));
    EXPECT_FALSE(AttachThreadInput(thread, 999999, TRUE));
}

}  // namespace
