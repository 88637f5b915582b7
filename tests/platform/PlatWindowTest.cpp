/*
 * Drives the window manager through its Win32 calls and compares message logs, geometry, z-order
 * and return values with fixed expectations. The kit's log and handlers outlive a test, so the
 * fixture dispatches leftovers, empties the log and drops the handlers before each one. It also
 * notes the window count, against which tests check that destroying a tree leaves nothing behind.
 * In the tests with several threads a worker sends or posts while the test's thread fetches
 * messages, because a window's messages are handled on the thread that created it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PlatEventLoop.h"
#include "PlatWinTestKit.h"

using wintest::make;
using wintest::take;
using Log = std::vector<std::string>;

namespace {

class PlatWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pump first: dispatching leftovers writes log lines, which take then throws away.
        wintest::pump();
        take();
        wintest::state().handlers.clear();
        // A baseline instead of zero, so windows that existed before the test do not upset the
        // comparison.
        m_windows = plat::windowCount();
    }
    // Handlers capture locals of the test by reference, so they must be gone before the next test
    // dispatches anything.
    void TearDown() override { wintest::state().handlers.clear(); }
    std::size_t m_windows = 0;
};

}  // namespace

TEST_F(PlatWindow, CreationShowAndSetWindowPosSendTheirSequences)
{
    HWND a = make("A", RECT{10, 20, 110, 70});
    ASSERT_NE(a, 0u);
    // Creation asks for the client area with wParam 0, the later recalculations with 1. The window
    // is still hidden, so no paint or show message appears.
    EXPECT_EQ(take(), (Log{"A WM_NCCREATE", "A WM_NCCALCSIZE calc=0", "A WM_CREATE", "A WM_SIZE", "A WM_MOVE"}));

    ShowWindow(a, SW_SHOW);
    EXPECT_EQ(take(), (Log{"A WM_SHOWWINDOW", "A WM_WINDOWPOSCHANGING", "A WM_WINDOWPOSCHANGED", "A WM_NCPAINT"}));
    EXPECT_TRUE(IsWindowVisible(a));

    // Position, size and z-order are all held, which leaves only the frame to recalculate.
    // SWP_NOSENDCHANGING is why no WM_WINDOWPOSCHANGING shows up here while the next call gets
    // one.
    SetWindowPos(a, 0, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                     SWP_NOSENDCHANGING);
    EXPECT_EQ(take(), (Log{"A WM_NCCALCSIZE calc=1", "A WM_WINDOWPOSCHANGED", "A WM_NCPAINT"}));

    // A new size recalculates the client area even without SWP_FRAMECHANGED. The position is held,
    // so WM_SIZE comes without WM_MOVE.
    SetWindowPos(a, 0, 0, 0, 200, 90, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(take(), (Log{"A WM_WINDOWPOSCHANGING", "A WM_NCCALCSIZE calc=1", "A WM_WINDOWPOSCHANGED", "A WM_SIZE",
                           "A WM_NCPAINT"}));
    // The size is the same as before, so neither WM_NCCALCSIZE nor WM_SIZE is sent.
    MoveWindow(a, 5, 6, 200, 90, TRUE);
    EXPECT_EQ(take(), (Log{"A WM_WINDOWPOSCHANGING", "A WM_WINDOWPOSCHANGED", "A WM_MOVE"}));
    RECT r{};
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 5);
    // Top 6 plus height 90.
    EXPECT_EQ(r.bottom, 96);
    DestroyWindow(a);
}

TEST_F(PlatWindow, NonClientAreaFromCalcSize)
{
    HWND a = make("A", RECT{100, 100, 200, 160});
    wintest::state().handlers[a] = [](HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& r) {
        // With wParam 0, lParam points to a plain RECT and not to NCCALCSIZE_PARAMS, so that form
        // must not get as far as the cast.
        if (msg != WM_NCCALCSIZE || !wParam)
            return false;
        RECT& c = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
        c.left += 3;
        c.top += 20;
        c.right -= 3;
        c.bottom -= 3;
        r = 0;
        return true;
    };
    // The handler was set after creation, so the frame must be recalculated before its margins
    // count.
    SetWindowPos(a, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    RECT c{};
    GetClientRect(a, &c);
    // The window is 100 by 60: 100 - 3 - 3 = 94 wide and 60 - 20 - 3 = 37 high.
    EXPECT_EQ(c.right, 94);
    EXPECT_EQ(c.bottom, 37);
    POINT p{0, 0};
    ClientToScreen(a, &p);
    // The client origin is the window's corner plus the margins: 100 + 3 and 100 + 20.
    EXPECT_EQ(p.x, 103);
    EXPECT_EQ(p.y, 120);
    // A child's position counts from its parent's client origin, not from the window's corner.
    HWND child = make("C", RECT{10, 5, 30, 25}, a);
    POINT q{1, 1};
    MapWindowPoints(child, 0, &q, 1);
    // The client origin, the child's offset and the point add up: 103 + 10 + 1 = 114, and 120 + 5
    // + 1 = 126 below.
    EXPECT_EQ(q.x, 114);
    EXPECT_EQ(q.y, 126);
    ScreenToClient(a, &q);
    // Back through the same origin: 114 - 103 = 11.
    EXPECT_EQ(q.x, 11);
    DestroyWindow(a);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(PlatWindow, DestroyOrdersOnAThreeLevelTree)
{
    HWND a = make("A", RECT{0, 0, 100, 100});
    HWND b = make("B", RECT{0, 0, 50, 50}, a);
    make("C", RECT{0, 0, 20, 20}, b);
    make("D", RECT{60, 0, 90, 20}, a);
    // A popup made with a parent is owned by it.
    HWND owned = make("O", RECT{0, 0, 10, 10}, a, WS_POPUP);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), a);
    take();
    // Narrowed after the windows are made, so only the two messages whose order matters are
    // compared.
    wintest::state().logged = {WM_DESTROY, WM_NCDESTROY};
    // In the tree of A, WM_DESTROY runs from parents to children and WM_NCDESTROY in exactly the
    // reverse order. The owned window gets both before A gets its first.
    DestroyWindow(a);
    // The list is process-wide, so the default must return before another test logs anything.
    wintest::state().logged = wintest::State().logged;
    // Owned first; children in z-order (D was made last, so it is above B).
    EXPECT_EQ(take(), (Log{"O WM_DESTROY", "O WM_NCDESTROY", "A WM_DESTROY", "D WM_DESTROY", "B WM_DESTROY",
                           "C WM_DESTROY", "C WM_NCDESTROY", "B WM_NCDESTROY", "D WM_NCDESTROY",
                           "A WM_NCDESTROY"}));
    EXPECT_EQ(plat::windowCount(), m_windows);
}

TEST_F(PlatWindow, StaleHandleFailsEverywhere)
{
    HWND a = make("A", RECT{0, 0, 30, 30});
    DestroyWindow(a);
    // Made straight after the destruction, when a reused handle would be most likely to show. It
    // also serves as the valid partner in the SetParent and IsChild calls below.
    HWND next = make("B", RECT{0, 0, 30, 30});
    EXPECT_NE(next, a);  // handles are not reused
    // One handle that was valid until just now and two made-up values must fail in the same way.
    for (HWND h : {a, HWND(0x12345), HWND(0xFFFFFFFF)}) {
        RECT r{};
        POINT p{};
        char text[8] = "x";
        PAINTSTRUCT ps{};
        EXPECT_FALSE(IsWindow(h));
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_FALSE(GetWindowRect(h, &r));
        EXPECT_FALSE(GetClientRect(h, &r));
        EXPECT_FALSE(ClientToScreen(h, &p));
        EXPECT_FALSE(SetWindowPos(h, 0, 1, 1, 1, 1, 0));
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_FALSE(SetWindowTextA(h, "t"));
        EXPECT_EQ(GetWindowTextA(h, text, sizeof text), 0);
        EXPECT_EQ(SetWindowLongPtrA(h, GWLP_USERDATA, 5), 0);
        EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE), 0);
        EXPECT_EQ(SendMessageA(h, WM_APP, 0, 0), 0);
        EXPECT_FALSE(PostMessageA(h, WM_APP, 0, 0));
        EXPECT_FALSE(InvalidateRect(h, nullptr, TRUE));
        EXPECT_FALSE(UpdateWindow(h));
        EXPECT_EQ(BeginPaint(h, &ps), 0u);
        EXPECT_EQ(GetDC(h), 0u);
        EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 0u);
        // ScrollWindowEx answers with a region type, so its failure value is ERROR and not FALSE.
        EXPECT_EQ(ScrollWindowEx(h, 1, 1, nullptr, nullptr, 0, nullptr, SW_INVALIDATE), ERROR);
        // The bad handle is tried as the child here and as the new parent in the next line.
        EXPECT_EQ(SetParent(h, next), 0u);
        EXPECT_EQ(SetParent(next, h), 0u);
        EXPECT_EQ(GetParent(h), 0u);
        EXPECT_FALSE(IsChild(next, h));
        EXPECT_EQ(MapWindowPoints(h, 0, &p, 1), 0);
    }
    DestroyWindow(next);
}

TEST_F(PlatWindow, LongsTextsAndProcedures)
{
    HWND a = make("A", RECT{0, 0, 30, 30});
    char text[16];
    EXPECT_EQ(GetWindowTextA(a, text, sizeof text), 1);
    EXPECT_STREQ(text, "A");
    EXPECT_TRUE(SetWindowTextA(a, "Bildfenster"));
    EXPECT_EQ(GetWindowTextLengthA(a), 11);
    // The size includes the closing NUL: 5 leaves room for four characters, so "Bildfenster" is
    // cut to "Bild" and 4 is returned.
    EXPECT_EQ(GetWindowTextA(a, text, 5), 4);
    EXPECT_STREQ(text, "Bild");
    SetWindowLongPtrA(a, GWLP_USERDATA, 77);
    EXPECT_EQ(GetWindowLongPtrA(a, GWLP_USERDATA), 77);
    EXPECT_TRUE(GetWindowLongPtrA(a, GWL_STYLE) & LONG_PTR(WS_POPUP));

    // A replaced procedure that passes on to the old one.
    static WNDPROC previous = nullptr;
    static int seen = 0;
    // A lambda converts to a plain WNDPROC only if it captures nothing, which is why previous and
    // seen are static.
    WNDPROC sub = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_APP + 2) {
            ++seen;
            return 42;
        }
        return CallWindowProcA(previous, h, m, w, l);
    };
    // The call returns the procedure it replaces, and sub needs that value to pass messages on.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
    EXPECT_EQ(previous, wintest::logProc);
    EXPECT_EQ(SendMessageA(a, WM_APP + 2, 0, 0), 42);
    EXPECT_EQ(seen, 1);
    take();
    // The line in the log is written by logProc, so it shows that sub handed the message to the
    // old procedure. WM_APP + 2 above was answered in sub itself.
    SendMessageA(a, WM_APP, 0, 0);
    EXPECT_EQ(take(), (Log{"A WM_APP"}));

    EXPECT_TRUE(IsWindowEnabled(a));
    // The result tells whether the window was disabled before, not whether the call worked: FALSE
    // for the enabled window, TRUE two lines later for the disabled one.
    EXPECT_FALSE(EnableWindow(a, FALSE));
    EXPECT_FALSE(IsWindowEnabled(a));
    EXPECT_TRUE(EnableWindow(a, TRUE));
    DestroyWindow(a);
}

TEST_F(PlatWindow, ZOrderKeepsTopmostAndOwnedWindowsAbove)
{
    HWND owner = make("Owner", RECT{0, 0, 30, 30});
    HWND top = make("Top", RECT{0, 0, 30, 30});
    SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND owned = make("Owned", RECT{0, 0, 10, 10}, owner, WS_POPUP);
    // For an owned popup GetParent gives the owner, although the popup is no child of it.
    EXPECT_EQ(GetParent(owned), owner);
    HWND other = make("Other", RECT{0, 0, 10, 10});
    // Other was made last, yet it goes below the topmost window.
    EXPECT_EQ(GetTopWindow(0), top);
    // Raising the owner stops below the topmost window and takes the owned one along, so the order
    // becomes Top, Owned, Owner, Other.
    SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_HWNDNEXT), owned);
    EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
    EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);

    HWND c1 = make("C1", RECT{0, 0, 5, 5}, owner);
    HWND c2 = make("C2", RECT{0, 0, 5, 5}, owner);
    // A new child starts above its siblings, so C2 covers C1 until it is sent to the bottom.
    EXPECT_EQ(GetTopWindow(owner), c2);
    EXPECT_TRUE(IsChild(owner, c1));
    SetWindowPos(c2, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(owner, GW_CHILD), c1);
    // The result is the former parent, which also shows that C1 was still under Owner.
    EXPECT_EQ(SetParent(c1, other), owner);
    EXPECT_TRUE(IsChild(other, c1));
    EXPECT_EQ(SetParent(other, c1), 0u);  // not under its own child
    for (HWND h : {top, owner, other})
        DestroyWindow(h);
    // Owned is not in the list above; it goes with its owner, as the children go with their
    // parents. The count below would betray a survivor.
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_EQ(plat::windowCount(), m_windows);
}

TEST_F(PlatWindow, MinimiseMaximiseRestoreKeepTheState)
{
    HWND a = make("A", RECT{10, 10, 110, 60});
    ShowWindow(a, SW_SHOW);
    // No handler is set for this window, so the default procedure carries out the system commands.
    SendMessageA(a, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(a));
    RECT r{};
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, plat::screenSize().cx);
    SendMessageA(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(a));
    // The window was maximised when it was minimised, so the first restore returns to that state.
    // Only the second one brings back the rectangle it was created with, from 10 to 110.
    SendMessageA(a, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(a));
    EXPECT_TRUE(IsZoomed(a));
    ShowWindow(a, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(a));
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 110);
    // Closing is sent and not posted, and the default handling destroys the window before the call
    // returns.
    SendMessageA(a, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(a));
}

TEST_F(PlatWindow, PeekMessageRangeRemovesOnlyThatMessage)
{
    HWND a = make("A", RECT{0, 0, 30, 30});
    HWND b = make("B", RECT{0, 0, 30, 30});
    PostMessageA(a, WM_APP, 1, 0);
    PostMessageA(a, WM_APP + 1, 2, 0);
    PostMessageA(b, WM_APP + 1, 3, 0);
    MSG m{};
    // The range covers a single message number, so the WM_APP at the head of the queue is passed
    // over and the first WM_APP + 1, with wParam 2, is taken.
    EXPECT_TRUE(PeekMessageA(&m, 0, WM_APP + 1, WM_APP + 1, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    // Filtered by window instead of by number. PM_NOREMOVE leaves the message for the pump below.
    EXPECT_TRUE(PeekMessageA(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&m, 0, WM_USER, WM_USER, PM_REMOVE));
    take();
    wintest::pump();
    // Three were posted and one was removed; the other two arrive in the order of posting.
    EXPECT_EQ(take(), (Log{"A WM_APP", "B WM_APP+1"}));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(PlatWindow, PostedBeforePaintBeforeTimerAndQuitLast)
{
    HWND a = make("A", RECT{0, 0, 30, 30});
    ShowWindow(a, SW_SHOW);
    // Uses up the paint that showing the window caused, so the one expected later comes from
    // InvalidateRect alone.
    wintest::pump();
    SetTimer(a, 7, 1, nullptr);
    // Longer than the timer's 1 ms, so a tick is due before the first message is fetched.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    InvalidateRect(a, nullptr, FALSE);
    PostMessageA(a, WM_APP, 0, 0);
    // Posted ahead of WM_APP + 1 but delivered after it: a quit waits until the posted messages
    // are gone, though not for paint or timers.
    PostQuitMessage(3);
    PostMessageA(a, WM_APP + 1, 0, 0);
    take();
    std::vector<UINT> got;
    MSG m{};
    // GetMessageA returns 0 for WM_QUIT and so ends the loop, but still fills m, whose wParam is
    // the exit code 3.
    while (GetMessageA(&m, 0, 0, 0)) {
        got.push_back(m.message);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(got, (std::vector<UINT>{WM_APP, WM_APP + 1}));
    got.clear();
    // The quit left paint and the tick pending: paint comes before the tick.
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE) && m.message != WM_TIMER) {
        got.push_back(m.message);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(got, (std::vector<UINT>{WM_PAINT}));
    EXPECT_EQ(m.message, WM_TIMER);
    // The loop stops before dispatching the tick, so m still holds it; its wParam is the timer's
    // id.
    EXPECT_EQ(m.wParam, 7u);

    // A tick pending when the timer is killed never arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The timer has had 5 ms to fall due again, so a tick can be waiting at this point.
    KillTimer(a, 7);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    take();
    wintest::pump();
    for (const std::string& line : take())
        EXPECT_EQ(line.find("WM_TIMER"), std::string::npos);
    DestroyWindow(a);
}

TEST_F(PlatWindow, CrossThreadSendWhoseHandlerSendsBack)
{
    HWND gui = make("Gui", RECT{0, 0, 30, 30});
    std::atomic<HWND> workerWindow{0};
    std::atomic<bool> done{false};
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> sawInSend{false};
    wintest::state().handlers[gui] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_APP + 2)
            return false;
        // True only while the thread handles a message sent by another thread, so it has to be
        // read inside the handler.
        sawInSend = InSendMessage() != 0;
        // Back to the worker's window while the worker waits for us.
        r = SendMessageA(workerWindow, WM_APP + 2, 0, 0) + 1;
        return true;
    };
    std::thread worker([&] {
        // The worker has its own class and procedure, which keeps its messages out of the kit's
        // unlocked state.
        static auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            // The 41 goes to the handler of gui, which adds 1, so the worker's own send returns
            // 42.
            return m == WM_APP + 2 ? 41 : DefWindowProcA(h, m, w, l);
        };
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = "GhWorkerWindow";
        RegisterClassExA(&wc);
        HWND w = CreateWindowExA(0, "GhWorkerWindow", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
        // Must be stored before the send, because the handler reads it to know where to send back.
        workerWindow = w;
        // Waits for the handler's answer, and meanwhile has to serve the message that the handler
        // sends to this thread.
        answer = SendMessageA(gui, WM_APP + 2, 0, 0);
        done = true;
        // A window can be destroyed only by the thread that created it.
        DestroyWindow(w);
    });
    auto start = std::chrono::steady_clock::now();
    MSG m{};
    // Messages sent from other threads are handled inside PeekMessageA even when it returns FALSE,
    // so the loop must keep calling it until the worker is done.
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        if (PeekMessageA(&m, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done);
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(sawInSend);
    // The state ends with the handler; outside it the thread is not answering a send.
    EXPECT_FALSE(InSendMessage());
    DestroyWindow(gui);
}

TEST_F(PlatWindow, PostFromAnotherThreadWakesGetMessage)
{
    HWND a = make("A", RECT{0, 0, 30, 30});
    // Taken here, because inside the worker the call would give the worker's own id.
    DWORD me = GetCurrentThreadId();
    std::thread t([&] {
        // Gives GetMessageA time to find the queue empty, so that the post has to wake it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessageA(a, WM_APP, 5, 0);
        PostThreadMessageA(me, WM_USER, 6, 0);
    });
    MSG m{};
    ASSERT_TRUE(GetMessageA(&m, 0, 0, 0));
    EXPECT_EQ(m.hwnd, a);
    EXPECT_EQ(m.wParam, 5u);
    ASSERT_TRUE(GetMessageA(&m, 0, 0, 0));
    // A message posted to a thread belongs to no window, so its handle is 0.
    EXPECT_EQ(m.hwnd, 0u);
    EXPECT_EQ(m.message, WM_USER);
    t.join();
    DestroyWindow(a);
}

TEST_F(PlatWindow, CopyDataFromAnotherThreadArrivesDuringTheSend)
{
    HWND gui = make("Gui", RECT{0, 0, 30, 30});
    // Plain variables are enough: the handler that fills them runs on this thread, not on the
    // worker's.
    std::string received;
    ULONG_PTR kind = 0;
    wintest::state().handlers[gui] = [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& r) {
        if (msg != WM_COPYDATA)
            return false;
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        kind = cds->dwData;
        // The data lasts only as long as the send, so it is copied here. cbData gives the length;
        // no closing NUL is counted.
        received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        r = TRUE;
        return true;
    };
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        std::string text = "/bilder/urlaub.jpg";
        // The size is 18, the characters of the path alone.
        COPYDATASTRUCT cds{7, DWORD(text.size()), &text[0]};
        // SendMessageA returns after the handler has run, so text and cds can be locals of the
        // worker.
        answer = SendMessageA(gui, WM_COPYDATA, 0, LPARAM(&cds));
        done = true;
    });
    auto start = std::chrono::steady_clock::now();
    MSG m{};
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        if (PeekMessageA(&m, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        else
            plat::EventLoop::current().waitForWork(10);
    }
    worker.join();
    EXPECT_EQ(answer, TRUE);
    EXPECT_EQ(kind, 7u);
    EXPECT_EQ(received, "/bilder/urlaub.jpg");
    DestroyWindow(gui);
}
