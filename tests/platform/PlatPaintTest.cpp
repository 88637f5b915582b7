/*
 * Drives painting, clipping and scrolling of windows and reads the resulting pixels back from the
 * surface they are drawn on. A typical test creates windows, stores message handlers for them in
 * the shared wintest state, shows them and pumps, so that pending WM_PAINT messages reach the
 * handlers; pixelAt then tells what was left. take() hands over the message log, so it is also
 * called just to drop earlier entries before a checked step. Drawing through GetDC or GetWindowDC
 * lands at once, while an invalidation shows only after its paint is dispatched.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PlatWinTestKit.h"

using wintest::make;
using wintest::take;

namespace {

// Starts each test from a drained queue, an emptied log and no handlers. TearDown drops the
// handlers too, as some hold pointers to counters that live in the finished test's body.
class PlatPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        wintest::pump();
        take();
        wintest::state().handlers.clear();
    }
    void TearDown() override { wintest::state().handlers.clear(); }
};

// The client pixel (x, y) of a window, 0x00RRGGBB with alpha dropped.
uint32_t pixelAt(HWND hwnd, int x, int y)
{
    POINT origin{};
    HBITMAP surface = plat::windowSurface(hwnd, &origin);
    DIBSECTION ds{};
    GetObjectA(surface, sizeof ds, &ds);
    // Rows are read top down from bmBits, bmWidthBytes apart, four bytes a pixel in the order
    // blue, green, red, alpha. Adding the client origin lets negative coordinates reach the frame:
    // with the client at (2, 2), pixel (-2, -2) is the window's corner.
    auto* row = static_cast<const uint8_t*>(ds.dsBm.bmBits) + std::ptrdiff_t(origin.y + y) * ds.dsBm.bmWidthBytes;
    const uint8_t* p = row + (origin.x + x) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Paints the update box with one colour.
wintest::Handler filler(COLORREF colour, int* paints = nullptr)
{
    return [colour, paints](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_PAINT)
            return false;
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(colour);
        FillRect(dc, &ps.rcPaint, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        // The counter is written through a bare pointer, so it must outlive the handler's last
        // paint.
        if (paints)
            ++*paints;
        r = 0;
        return true;
    };
}

// The pattern of a scrolled picture: R = 7x, G = 5y, B = x + y of client coordinates.
uint32_t pattern(int x, int y) { return uint32_t((7 * x) & 255) << 16 | uint32_t((5 * y) & 255) << 8 | ((x + y) & 255); }

}  // namespace

TEST_F(PlatPaint, BeginPaintErasesFirstClipsAndValidates)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = wintest::logProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "GhErasedWindow";
    RegisterClassExA(&wc);
    wintest::state().names[0] = "E";
    HWND e = CreateWindowExA(0, "GhErasedWindow", "", WS_POPUP, 0, 0, 20, 10, 0, 0, 0, nullptr);
    ShowWindow(e, SW_SHOW);
    take();
    wintest::pump();
    // BeginPaint sends the erase, so it is logged after the WM_PAINT that called it.
    EXPECT_EQ(take(), (std::vector<std::string>{"E WM_PAINT", "E WM_ERASEBKGND"}));
    COLORREF bk = GetSysColor(COLOR_WINDOW);
    // A COLORREF keeps red in the low byte, pixelAt in the high one.
    EXPECT_EQ(pixelAt(e, 19, 9), uint32_t(GetRValue(bk)) << 16 | uint32_t(GetGValue(bk)) << 8 | GetBValue(bk));
    RECT r{};
    EXPECT_FALSE(GetUpdateRect(e, &r, FALSE));

    // Only the update region is reachable by the painter.
    wintest::state().handlers[e] = filler(RGB(255, 0, 0));
    RECT part{2, 2, 5, 4};
    InvalidateRect(e, &part, FALSE);
    EXPECT_TRUE(GetUpdateRect(e, &r, FALSE));
    EXPECT_EQ(r.right, 5);
    wintest::pump();
    EXPECT_EQ(take(), (std::vector<std::string>{"E WM_PAINT"}));
    EXPECT_EQ(pixelAt(e, 2, 2), 0xFF0000u);
    // The right edge is exclusive: x = 5 is the first column left alone.
    EXPECT_NE(pixelAt(e, 5, 2), 0xFF0000u);
    DestroyWindow(e);
}

TEST_F(PlatPaint, ClipChildrenParentNeverPaintsOverChildren)
{
    HWND parent = make("P", RECT{0, 0, 60, 40}, 0, WS_CLIPCHILDREN);
    HWND child = make("C", RECT{10, 10, 30, 30}, parent);
    wintest::state().handlers[parent] = filler(RGB(0, 0, 255));
    wintest::state().handlers[child] = filler(RGB(0, 255, 0));
    ShowWindow(child, SW_SHOW);
    ShowWindow(parent, SW_SHOW);
    wintest::pump();
    // The child fills x and y from 10 to 29, seen here through the parent, whose surface also
    // holds its children.
    EXPECT_EQ(pixelAt(parent, 10, 10), 0x00FF00u);
    EXPECT_EQ(pixelAt(parent, 9, 10), 0x0000FFu);
    // The parent alone repaints: the child's pixels stay.
    InvalidateRect(parent, nullptr, TRUE);
    take();
    wintest::pump();
    EXPECT_EQ(take(), (std::vector<std::string>{"P WM_PAINT", "P WM_ERASEBKGND"}));
    EXPECT_EQ(pixelAt(parent, 29, 29), 0x00FF00u);
    // Clipping of children holds for a plain GetDC as well, outside any paint: the fill of the
    // full client misses (20, 20).
    HDC dc = GetDC(parent);
    RECT all{0, 0, 60, 40};
    HBRUSH b = CreateSolidBrush(RGB(9, 9, 9));
    FillRect(dc, &all, b);
    DeleteObject(b);
    ReleaseDC(parent, dc);
    EXPECT_EQ(pixelAt(parent, 20, 20), 0x00FF00u);
    EXPECT_EQ(pixelAt(parent, 0, 0), 0x090909u);
    DestroyWindow(parent);
}

TEST_F(PlatPaint, WithoutClipChildrenTheChildRepaintsAfterItsParent)
{
    HWND parent = make("P", RECT{0, 0, 60, 40});
    HWND child = make("C", RECT{10, 10, 30, 30}, parent);
    // The parent's blue fill covers the child's area here, so the child must paint second for its
    // green to remain.
    wintest::state().handlers[parent] = filler(RGB(0, 0, 255));
    wintest::state().handlers[child] = filler(RGB(0, 255, 0));
    ShowWindow(child, SW_SHOW);
    ShowWindow(parent, SW_SHOW);
    take();
    wintest::pump();
    std::vector<std::string> paints;
    for (const std::string& l : take())
        if (l.find("WM_PAINT") != std::string::npos)
            paints.push_back(l);
    EXPECT_EQ(paints, (std::vector<std::string>{"P WM_PAINT", "C WM_PAINT"}));
    EXPECT_EQ(pixelAt(parent, 15, 15), 0x00FF00u);
    DestroyWindow(parent);
}

TEST_F(PlatPaint, RoundWindowRegionLeavesTheFourCorners)
{
    HWND a = make("A", RECT{0, 0, 40, 30});
    wintest::state().handlers[a] = filler(RGB(200, 100, 50));
    // One more than 40 x 30, since the round region stops short of its right and bottom values.
    // The window owns the region once SetWindowRgn succeeds, so the test does not delete it.
    SetWindowRgn(a, CreateRoundRectRgn(0, 0, 41, 31, 5, 5), FALSE);
    ShowWindow(a, SW_SHOW);
    wintest::pump();
    // A pixel of 0 was never painted, as the fill colour is not black.
    int unpainted = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (pixelAt(a, x, y) == 0) {
                ++unpainted;
                EXPECT_TRUE((x == 0 || x == 39) && (y == 0 || y == 29)) << x << "," << y;
            }
    EXPECT_EQ(unpainted, 4);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(a, copy), ERROR);
    EXPECT_FALSE(PtInRegion(copy, 0, 0));
    DeleteObject(copy);
    DestroyWindow(a);
}

TEST_F(PlatPaint, ScrollMovesPixelsAndTheUpdateRegion)
{
    HWND a = make("A", RECT{0, 0, 64, 48});
    int paints = 0;
    wintest::state().handlers[a] = [&paints](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_PAINT)
            return false;
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(h, &ps);
        for (int y = ps.rcPaint.top; y < ps.rcPaint.bottom; ++y)
            for (int x = ps.rcPaint.left; x < ps.rcPaint.right; ++x) {
                uint32_t p = pattern(x, y);
                SetPixel(dc, x, y, RGB(p >> 16, (p >> 8) & 255, p & 255));
            }
        EndPaint(h, &ps);
        ++paints;
        r = 0;
        return true;
    };
    ShowWindow(a, SW_SHOW);
    wintest::pump();
    RECT pending{0, 0, 4, 4};
    // Leaves exactly the 4 x 4 corner pending, so that its move can be told from the scrolled
    // strips.
    ValidateRect(a, nullptr);
    InvalidateRect(a, &pending, FALSE);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT box{};
    // Moving right by 12 and down by 5 uncovers the 12 left columns and the 5 top rows, an L shape
    // and hence COMPLEXREGION. Without SW_INVALIDATE that area is only reported in update and box.
    EXPECT_EQ(ScrollWindowEx(a, 12, 5, nullptr, nullptr, update, &box, 0), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(update, 0, 47));
    EXPECT_TRUE(PtInRegion(update, 63, 0));
    EXPECT_FALSE(PtInRegion(update, 12, 5));
    // The pending area moved with the pixels.
    RECT r{};
    // 0..4 moved by 12 gives 12..16; a left of 12 also shows that the uncovered strip was not
    // added.
    GetUpdateRect(a, &r, FALSE);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 16);
    // Each pixel now shows what lay 12 to the left and 5 above: (16, 5) holds pattern(4, 0).
    for (int y = 5; y < 48; ++y)
        for (int x = 16; x < 64; ++x)
            ASSERT_EQ(pixelAt(a, x, y), pattern(x - 12, y - 5)) << x << "," << y;
    DeleteObject(update);
    // Drops the moved area, so that the next pump paints nothing but the new strips.
    ValidateRect(a, nullptr);

    // With invalidation the uncovered strips are painted afresh.
    ScrollWindowEx(a, -3, -2, nullptr, nullptr, 0, nullptr, SW_INVALIDATE);
    wintest::pump();
    EXPECT_EQ(pixelAt(a, 62, 20), pattern(62, 20));
    EXPECT_EQ(pixelAt(a, 20, 47), pattern(20, 47));
    // Not repainted but moved twice: it came from (23, 12), which the first scroll had filled from
    // (11, 7).
    EXPECT_EQ(pixelAt(a, 20, 10), pattern(20 + 3 - 12, 10 + 2 - 5));
    DestroyWindow(a);
}

TEST_F(PlatPaint, InvalidateFromWorkerWakesTheLoopForOnePaint)
{
    HWND a = make("A", RECT{0, 0, 20, 20});
    int paints = 0;
    wintest::state().handlers[a] = filler(RGB(1, 2, 3), &paints);
    ShowWindow(a, SW_SHOW);
    wintest::pump();
    paints = 0;
    std::thread worker([a] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        RECT r1{0, 0, 5, 5};
        RECT r2{10, 10, 15, 15};
        InvalidateRect(a, &r1, FALSE);
        InvalidateRect(a, &r2, FALSE);
    });
    auto start = std::chrono::steady_clock::now();
    MSG m{};
    ASSERT_TRUE(GetMessageA(&m, 0, 0, 0));  // blocks until the worker's invalidation
    EXPECT_EQ(m.message, UINT(WM_PAINT));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Joined before the dispatch, so that both rectangles are in the update region when the
    // handler runs; otherwise the second could cause a paint of its own.
    worker.join();
    DispatchMessageA(&m);
    wintest::pump();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(pixelAt(a, 12, 12), 0x010203u);
    DestroyWindow(a);
}

TEST_F(PlatPaint, WindowDCReachesTheNonClientArea)
{
    HWND a = make("A", RECT{0, 0, 30, 20});
    wintest::state().handlers[a] = [](HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& r) {
        // Only with wParam set does lParam point at NCCALCSIZE_PARAMS; rgrc[0] comes in as the
        // window rectangle and leaves as the client's.
        if (msg != WM_NCCALCSIZE || !wParam)
            return false;
        RECT& c = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
        c.left += 2;
        c.top += 2;
        r = 0;
        return true;
    };
    // The window was created before its handler was set, so SWP_FRAMECHANGED makes it compute its
    // client area again.
    SetWindowPos(a, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    ValidateRect(a, nullptr);
    HDC dc = GetWindowDC(a);
    EXPECT_EQ(WindowFromDC(dc), a);
    // (0, 0) of the window DC is the window's corner, two pixels left of and above the client's.
    SetPixel(dc, 0, 0, RGB(255, 255, 255));
    ReleaseDC(a, dc);
    dc = GetDC(a);
    SetPixel(dc, 0, 0, RGB(1, 1, 1));
    EXPECT_EQ(SetPixel(dc, -1, -1, RGB(1, 1, 1)), CLR_INVALID);
    ReleaseDC(a, dc);
    EXPECT_EQ(pixelAt(a, -2, -2), 0xFFFFFFu);
    EXPECT_EQ(pixelAt(a, 0, 0), 0x010101u);
    DestroyWindow(a);
}

namespace {

// A window with a 3-pixel frame that it fills with `frame` on WM_NCPAINT,
// counting the frames it drew; its client is filled with `client`.
wintest::Handler framed(COLORREF frame, COLORREF client, int* frames)
{
    return [frame, client, frames](HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& r) {
        if (msg == WM_NCCALCSIZE && wParam) {
            RECT& c = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
            c.left += 3;
            c.top += 3;
            c.right -= 3;
            c.bottom -= 3;
            r = 0;
            return true;
        }
        if (msg == WM_NCPAINT) {
            HDC dc = GetWindowDC(h);
            RECT w{};
            GetWindowRect(h, &w);
            RECT all{0, 0, w.right - w.left, w.bottom - w.top};
            HBRUSH b = CreateSolidBrush(frame);
            // Covers the client too, so the client's colour has to be painted after the frame.
            FillRect(dc, &all, b);
            DeleteObject(b);
            ReleaseDC(h, dc);
            // Unlike filler's counter, this one may not be null.
            ++*frames;
            r = 0;
            return true;
        }
        return filler(client)(h, msg, wParam, lParam, r);
    };
}

}  // namespace

// What a child uncovers is painted again by everything under it: the parent
// (which clips its children) and the sibling below, frame included; a moved
// child draws its frame at the new place.
TEST_F(PlatPaint, AMovedChildLeavesNoPixelsOnItsParentOrTheSiblingBelow)
{
    HWND parent = make("P", RECT{0, 0, 100, 60}, 0, WS_CLIPCHILDREN);
    HWND below = make("B", RECT{10, 10, 50, 50}, parent);
    HWND above = make("A", RECT{30, 20, 70, 50}, parent);
    int belowFrames = 0, aboveFrames = 0;
    wintest::state().handlers[parent] = filler(RGB(0, 0, 255));
    wintest::state().handlers[below] = framed(RGB(255, 255, 0), RGB(0, 255, 0), &belowFrames);
    wintest::state().handlers[above] = framed(RGB(255, 0, 255), RGB(255, 0, 0), &aboveFrames);
    // Both got their handlers after creation, so the 3-pixel frame takes effect only with
    // SWP_FRAMECHANGED.
    for (HWND h : {below, above})
        SetWindowPos(h, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(parent, SW_SHOW);
    wintest::pump();
    // The upper window covers the lower's right frame edge.
    ASSERT_EQ(pixelAt(parent, 48, 30), 0xFF0000u);
    ASSERT_EQ(pixelAt(parent, 31, 30), 0xFF00FFu);

    belowFrames = aboveFrames = 0;
    // A goes from (30, 20)-(70, 50) to (60, 5)-(100, 35), clear of B, which ends at x = 50.
    SetWindowPos(above, 0, 60, 5, 40, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    wintest::pump();
    EXPECT_GE(belowFrames, 1);
    EXPECT_GE(aboveFrames, 1);
    EXPECT_EQ(pixelAt(parent, 48, 30), 0xFFFF00u) << "the lower window's frame is drawn again";
    EXPECT_EQ(pixelAt(parent, 40, 30), 0x00FF00u) << "and its client";
    // Inside A's old place, right of B and below A's new place, so only the parent can fill it.
    EXPECT_EQ(pixelAt(parent, 55, 45), 0x0000FFu) << "and the parent";
    EXPECT_EQ(pixelAt(parent, 60, 5), 0xFF00FFu) << "the moved window's frame is at its new place";

    // A lower sibling never draws over a higher one, whatever its style.
    SetWindowPos(above, 0, 20, 20, 40, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    wintest::pump();
    HDC dc = GetWindowDC(below);
    RECT all{0, 0, 40, 40};
    HBRUSH b = CreateSolidBrush(RGB(9, 9, 9));
    // Aims at all of B, x and y from 10 to 49 of the parent; A now covers (20, 20)-(60, 50), so
    // (12, 12) changes and (30, 30) does not.
    FillRect(dc, &all, b);
    DeleteObject(b);
    ReleaseDC(below, dc);
    EXPECT_EQ(pixelAt(parent, 12, 12), 0x090909u);
    EXPECT_EQ(pixelAt(parent, 30, 30), 0xFF0000u);
    DestroyWindow(parent);
}

// Lowering a child shows the sibling that now lies above it.
TEST_F(PlatPaint, ARestackedChildIsCoveredByTheSiblingNowAbove)
{
    HWND parent = make("P", RECT{0, 0, 100, 60}, 0, WS_CLIPCHILDREN);
    HWND first = make("F", RECT{10, 10, 50, 50}, parent);
    HWND second = make("S", RECT{30, 20, 70, 50}, parent);
    wintest::state().handlers[parent] = filler(RGB(0, 0, 255));
    wintest::state().handlers[first] = filler(RGB(0, 255, 0));
    wintest::state().handlers[second] = filler(RGB(255, 0, 0));
    for (HWND h : {first, second})
        ShowWindow(h, SW_SHOW);
    // The two overlap at x 30 to 49 and y 20 to 49, so (40, 30) shows which one is on top.
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(parent, SW_SHOW);
    wintest::pump();
    ASSERT_EQ(pixelAt(parent, 40, 30), 0xFF0000u);
    // No move and no size: the restacking alone has to bring about the repaint of the overlap.
    SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    wintest::pump();
    EXPECT_EQ(pixelAt(parent, 40, 30), 0x00FF00u);
    SetWindowPos(first, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    wintest::pump();
    EXPECT_EQ(pixelAt(parent, 40, 30), 0xFF0000u);
    DestroyWindow(parent);
}

// Every window paints afresh: what was drawn outside any paint is gone.
TEST_F(PlatPaint, RepaintAllWindowsDrawsEverythingAgain)
{
    HWND parent = make("P", RECT{0, 0, 60, 40}, 0, WS_CLIPCHILDREN);
    HWND child = make("C", RECT{10, 10, 30, 30}, parent);
    int frames = 0;
    wintest::state().handlers[parent] = filler(RGB(0, 0, 255));
    wintest::state().handlers[child] = framed(RGB(255, 255, 0), RGB(0, 255, 0), &frames);
    SetWindowPos(child, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    ShowWindow(parent, SW_SHOW);
    wintest::pump();
    HDC dc = GetWindowDC(parent);
    RECT all{0, 0, 60, 40};
    HBRUSH b = CreateSolidBrush(RGB(9, 9, 9));
    // WS_CLIPCHILDREN keeps this fill off the child, so only the parent's own pixels change.
    FillRect(dc, &all, b);
    DeleteObject(b);
    ReleaseDC(parent, dc);
    ASSERT_EQ(pixelAt(parent, 5, 5), 0x090909u);
    frames = 0;
    // Paints before it returns: the checks follow without a pump.
    plat::repaintAllWindows();
    EXPECT_EQ(pixelAt(parent, 5, 5), 0x0000FFu);
    EXPECT_EQ(pixelAt(parent, 20, 20), 0x00FF00u);
    EXPECT_EQ(pixelAt(parent, 10, 10), 0xFFFF00u);
    EXPECT_EQ(frames, 1);
    DestroyWindow(parent);
}
