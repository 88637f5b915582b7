// The desktop: composing windows through their regions, dirty rectangles,
// the task strip, the screen metrics and GetDC(NULL) (suite PlatDesktop).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatDesktop.h"
#include "PlatFocus.h"
#include "PlatRegion.h"
#include "PlatSystem.h"
#include "PlatWinTestKit.h"

namespace {

using T = plat::InputEvent::Type;

// RGB() puts red into the low byte, so kRed is 0x001E1EDC; pixelOf swaps the outer bytes and gives
// 0xDC1E1E, the form in which image pixels are compared below.
constexpr COLORREF kRed = RGB(220, 30, 30);
constexpr COLORREF kGreen = RGB(30, 200, 60);
constexpr COLORREF kBlue = RGB(20, 40, 230);

// COLORREF (0x00BBGGRR) as the desktop image holds it (0x..RRGGBB).
uint32_t pixelOf(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// Every test draws on the same desktop, so windows must not outlive their test: a leftover one
// would show up in the next test's pixels, strip buttons or hit tests. Windows made through make()
// are recorded for teardown; a test that calls wintest::make or CreateWindowExA itself has to add
// the handle to m_windows.
class PlatDesktop : public testing::Test {
protected:
    void SetUp() override { wintest::take(); }
    void TearDown() override
    {
        // Destroying an owner takes its owned windows with it, so a handle later in the list may
        // already be dead; IsWindow skips those.
        for (HWND h : m_windows)
            if (IsWindow(h))
                DestroyWindow(h);
        // The handlers are keyed by window handle and are dropped only after the windows are gone,
        // so no entry is left for a later window that happens to get the same handle value.
        wintest::state().handlers.clear();
        wintest::pump();
    }
    // A visible window filled with one colour when it paints.
    HWND make(const std::string& name, RECT r, COLORREF colour, DWORD style = WS_POPUP)
    {
        HWND h = wintest::make(name, r, 0, style);
        // The colour is captured by value because the handler runs long after make() has returned.
        // Everything except WM_PAINT is declined with false.
        wintest::state().handlers[h] = [colour](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT& result) {
            if (m != WM_PAINT)
                return false;
            PAINTSTRUCT ps;
            // BeginPaint also validates the update region; without the BeginPaint/EndPaint pair
            // the window would stay invalid and WM_PAINT would be generated again and again.
            HDC dc = BeginPaint(hwnd, &ps);
            RECT all{};
            GetClientRect(hwnd, &all);
            HBRUSH b = CreateSolidBrush(colour);
            FillRect(dc, &all, b);
            DeleteObject(b);
            EndPaint(hwnd, &ps);
            result = 0;
            return true;
        };
        // Shown only once its handler is in place, so the first paint already uses the colour.
        // SW_SHOWNA does not activate the window, which leaves the choice of the active window to
        // each test.
        ShowWindow(h, SW_SHOWNA);
        m_windows.push_back(h);
        return h;
    }
    // The image is stored row by row without padding: on a screen 1000 pixels wide, the point (3,
    // 2) is element 2003. The top byte is masked off because only the colour counts. There is no
    // range check, so callers must pass points on the screen.
    static uint32_t at(const std::vector<uint32_t>& image, int32_t x, int32_t y)
    {
        return image[std::size_t(y) * std::size_t(GetSystemMetrics(SM_CXSCREEN)) + std::size_t(x)] & 0xFFFFFF;
    }
    std::vector<HWND> m_windows;
};

TEST_F(PlatDesktop, MetricsAndWorkAreaLeaveTheStripOut)
{
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_GT(w, 0);
    // With a screen no taller than the strip the work area would be empty and the checks below
    // would mean nothing, hence an assertion that stops the test.
    ASSERT_GT(h, plat::kTaskStripHeight);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.left, 0);
    EXPECT_EQ(work.top, 0);
    EXPECT_EQ(work.right, w);
    EXPECT_EQ(work.bottom, h - plat::kTaskStripHeight);
    // The platform's own metrics and the Win32 call have to report the same lower edge.
    EXPECT_EQ(plat::screenMetrics().workBottom, work.bottom);
    struct Case {
        int index;
        int value;
    };
    // The full-screen metrics describe the work area, so SM_CYFULLSCREEN is the screen height less
    // the strip. The index -5 stands for any unknown one, which yields 0.
    const Case cases[] = {
        {SM_CXICON, 32},   {SM_CYICON, 32},   {SM_CXCURSOR, 32},          {SM_CYCURSOR, 32},
        {SM_CMONITORS, 1}, {SM_CXFULLSCREEN, w}, {SM_CYFULLSCREEN, work.bottom}, {SM_CXDOUBLECLK, 9},
        {-5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
    EXPECT_FALSE(SystemParametersInfoA(0x7777, 0, &work, 0));

    // Maximising a window with a caption fills the work area, not the strip.
    HWND a = make("a", {10, 10, 60, 60}, kRed, WS_POPUP | WS_CAPTION);
    ShowWindow(a, SW_MAXIMIZE);
    RECT r{};
    GetWindowRect(a, &r);
    EXPECT_EQ(r.right - r.left, w);
    EXPECT_EQ(r.bottom, work.bottom);
}

TEST_F(PlatDesktop, AWindowRegionShowsTheWindowsBelowThroughItsCutCorners)
{
    // Created first, so it lies below the next window. It covers 100 to 199 on both axes and the
    // upper one 150 to 249, which makes 150 to 199 the shared square.
    make("low", {100, 100, 200, 200}, kRed);
    // The region set on this window is in window coordinates, not screen coordinates. After a
    // successful SetWindowRgn the system owns the region, which is why the test never deletes it.
    HWND up = make("up", {150, 150, 250, 250}, kGreen);
    // Corners of 40 x 40 ellipses cut off.
    SetWindowRgn(up, CreateRoundRectRgn(0, 0, 101, 101, 40, 40), TRUE);
    wintest::pump();
    const std::vector<uint32_t> image = plat::desktopPixels();
    const uint32_t desk = pixelOf(GetSysColor(COLOR_DESKTOP));
    struct Case {
        POINT p;
        uint32_t want;
        const char* what;
    };
    // The 40 x 40 ellipse gives each corner a radius of 20, so the upper-left arc is centred at
    // about (170, 170). The point (152, 152) is 18 off on both axes, about 25.5 away, and
    // therefore outside the arc; (199, 150) is on the straight part of the top edge. The other
    // three corners lie beyond the lower window, so the desktop colour shows there.
    const Case cases[] = {
        {{150, 150}, pixelOf(kRed), "cut corner over the lower window"},
        {{152, 152}, pixelOf(kRed), "still in the corner's cut"},
        {{249, 150}, desk, "cut corner over the desktop"},
        {{150, 249}, desk, "lower-left corner over the desktop"},
        {{249, 249}, desk, "lower-right corner over the desktop"},
        {{170, 170}, pixelOf(kGreen), "inside the round shape"},
        {{199, 150}, pixelOf(kGreen), "top edge away from the corners"},
        {{120, 120}, pixelOf(kRed), "the lower window alone"},
        {{99, 99}, desk, "outside both"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(image, c.p.x, c.p.y), c.want) << c.what;

    // GetDC(NULL) reads the same image.
    HDC screen = GetDC(0);
    ASSERT_NE(screen, HDC(0));
    for (const Case& c : cases) {
        // GetPixel returns a COLORREF, so it has to go through pixelOf before it can be compared
        // with the values expected of the image.
        const COLORREF got = GetPixel(screen, c.p.x, c.p.y);
        EXPECT_EQ(pixelOf(got), c.want) << "GetDC(NULL): " << c.what;
    }
    // The DC was obtained for a null window and is released against the desktop window; both must
    // name the same screen DC for the release to report 1.
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), screen), 1);
}

TEST_F(PlatDesktop, ADirtyRectangleRecomposesOnlyItself)
{
    HWND a = make("a", {300, 300, 400, 400}, kRed);
    wintest::pump();
    // Composing here uses up the dirty area left by creating and painting the window. Otherwise
    // the later call would return more than the one rectangle under test.
    plat::composeDesktop();
    // Drawn straight into the surface, so the desktop does not know of it.
    POINT origin{};
    // Painting through the surface bypasses invalidation: the surface is blue from now on while
    // the composed image still holds red. That difference is what makes a recomposed pixel
    // recognisable.
    HBITMAP surface = plat::windowSurface(a, &origin);
    ASSERT_NE(surface, HBITMAP(0));
    HDC dc = plat::createSurfaceDC(surface, POINT{0, 0}, 0);
    RECT all{0, 0, 100, 100};
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    DeleteDC(dc);

    // Screen coordinates with exclusive right and bottom edges: 20 x 15 pixels, so exactly 300 of
    // the window's 10000 pixels may turn blue.
    RECT dirty{320, 330, 340, 345};
    plat::invalidateDesktop(&dirty);
    const std::vector<RECT> composed = plat::composeDesktop();
    ASSERT_EQ(composed.size(), 1u);
    EXPECT_EQ(composed[0].left, dirty.left);
    EXPECT_EQ(composed[0].top, dirty.top);
    EXPECT_EQ(composed[0].right, dirty.right);
    EXPECT_EQ(composed[0].bottom, dirty.bottom);
    const std::vector<uint32_t> image = plat::desktopPixels();
    // Every pixel of the window is checked. Blue outside the rectangle would mean too much was
    // composed, red inside it too little.
    for (int32_t y = 300; y < 400; ++y)
        for (int32_t x = 300; x < 400; ++x) {
            const bool inside = x >= dirty.left && x < dirty.right && y >= dirty.top && y < dirty.bottom;
            const uint32_t want = inside ? pixelOf(kBlue) : pixelOf(kRed);
            ASSERT_EQ(at(image, x, y), want) << x << "," << y;
        }
    // Nothing is left to compose.
    EXPECT_TRUE(plat::composeDesktop().empty());
}

TEST_F(PlatDesktop, MovingAndHidingRecomposeWhereTheWindowWasAndIs)
{
    HWND a = make("a", {50, 50, 90, 90}, kRed);
    wintest::pump();
    plat::composeDesktop();
    // SWP_NOSIZE makes the two zero sizes irrelevant, so the window stays 40 x 40 and now covers
    // 500 to 539 by 60 to 99. The old place has to be composed again as well as the new one, or a
    // red copy would stay behind.
    SetWindowPos(a, 0, 500, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    wintest::pump();
    std::vector<uint32_t> image = plat::desktopPixels();
    const uint32_t desk = pixelOf(GetSysColor(COLOR_DESKTOP));
    // (60, 60) is 10 pixels inside the old place, and (510, 70) is the same spot of the window at
    // the new one.
    EXPECT_EQ(at(image, 60, 60), desk);
    EXPECT_EQ(at(image, 510, 70), pixelOf(kRed));
    ShowWindow(a, SW_HIDE);
    wintest::pump();
    image = plat::desktopPixels();
    EXPECT_EQ(at(image, 510, 70), desk);
}

TEST_F(PlatDesktop, AMinimisedWindowComesBackFromItsStripButton)
{
    HWND a = make("a", {200, 200, 300, 260}, kRed);
    HWND b = make("b", {400, 200, 500, 260}, kGreen);
    SetWindowTextA(a, "Erstes Fenster");
    SetWindowTextA(b, "Zweites Fenster");
    wintest::pump();
    ShowWindow(a, SW_MINIMIZE);
    wintest::pump();
    ASSERT_TRUE(IsIconic(a));
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    const uint32_t desk = pixelOf(GetSysColor(COLOR_DESKTOP));
    EXPECT_EQ(at(plat::desktopPixels(), 250, 230), desk);

    // Find the buttons along the strip's middle row.
    const int32_t row = h - plat::kTaskStripHeight / 2;
    int32_t buttonOfA = -1;
    bool sawB = false;
    // The layout of the strip is not assumed: each column of the row is asked for its button, and
    // the first hit gives the left edge of the one for a.
    for (int32_t x = 0; x < w; ++x) {
        const HWND hit = plat::taskStripButtonAt(POINT{x, row});
        // Five pixels in from the first hit, so that the click does not land on the button's very
        // edge.
        if (hit == a && buttonOfA < 0)
            buttonOfA = x + 5;
        sawB = sawB || hit == b;
    }
    ASSERT_GE(buttonOfA, 0);
    EXPECT_TRUE(sawB);
    // One pixel above the strip in the same column: no button may be reported outside the strip's
    // own rows.
    EXPECT_EQ(plat::taskStripButtonAt(POINT{buttonOfA, h - plat::kTaskStripHeight - 1}), HWND(0));

    // The strip's pixels are not the desktop colour and change with the buttons.
    const std::vector<uint32_t> before = plat::desktopPixels();
    EXPECT_NE(at(before, buttonOfA, row), desk);

    // A click on the button of the minimised window.
    plat::InputEvent down;
    down.type = T::ButtonDown;
    down.x = buttonOfA;
    down.y = row;
    down.time = 1000;
    // The release copies the press, so both fall on the same button; only the type and the time,
    // 10 later, differ.
    plat::InputEvent up = down;
    up.type = T::ButtonUp;
    up.time = 1010;
    plat::postInput(down);
    plat::postInput(up);
    wintest::pump();
    EXPECT_FALSE(IsIconic(a));
    EXPECT_EQ(GetActiveWindow(), a);
    const std::vector<uint32_t> after = plat::desktopPixels();
    EXPECT_EQ(at(after, 250, 230), pixelOf(kRed));
    // The active window's button is drawn pressed in: the strip changed.
    bool stripChanged = false;
    // One differing pixel along the middle row is enough, so the search stops at the first.
    for (int32_t x = 0; x < w && !stripChanged; ++x)
        stripChanged = at(before, x, row) != at(after, x, row);
    EXPECT_TRUE(stripChanged);
}

TEST_F(PlatDesktop, TheStripTakesClicksBetweenButtonsFromWindowsBelow)
{
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    // A window reaching under the strip.
    HWND a = make("a", {0, h - 100, w, h}, kRed);
    int presses = 0;
    // The painter from make() is kept and called by the new handler. Replacing it outright would
    // leave the window without its red fill, which the pixel checks at the end rely on.
    auto paint = wintest::state().handlers[a];
    wintest::state().handlers[a] = [&presses, paint](HWND hwnd, UINT m, WPARAM wp, LPARAM lp, LRESULT& r) {
        if (m == WM_LBUTTONDOWN)
            ++presses;
        return paint(hwnd, m, wp, lp, r);
    };
    wintest::pump();
    // The screen's last row, the strip's first row and the row just above the strip. Only the
    // third belongs to the window, hence one press in total; x = w - 3 keeps to the far right end,
    // away from the buttons.
    for (int32_t y : {h - 1, h - plat::kTaskStripHeight, h - plat::kTaskStripHeight - 1}) {
        plat::InputEvent e;
        e.type = T::ButtonDown;
        e.x = w - 3;
        e.y = y;
        plat::postInput(e);
        e.type = T::ButtonUp;
        plat::postInput(e);
        wintest::pump();
    }
    EXPECT_EQ(presses, 1);
    // Under the strip the image shows the strip, above it the window.
    const std::vector<uint32_t> image = plat::desktopPixels();
    EXPECT_NE(at(image, w - 3, h - 2), pixelOf(kRed));
    EXPECT_EQ(at(image, w - 3, h - plat::kTaskStripHeight - 1), pixelOf(kRed));
}

TEST_F(PlatDesktop, AnActiveFullScreenWindowCoversTheStripAndTakesItsClicks)
{
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    // make() defaults to WS_POPUP without a caption, and that is what lets maximising reach past
    // the work area here, unlike the captioned window in the metrics test.
    HWND full = make("full", {10, 10, 60, 60}, kRed);
    int presses = 0;
    auto paint = wintest::state().handlers[full];
    wintest::state().handlers[full] = [&presses, paint](HWND hwnd, UINT m, WPARAM wp, LPARAM lp, LRESULT& r) {
        if (m == WM_LBUTTONDOWN)
            ++presses;
        return paint(hwnd, m, wp, lp, r);
    };
    // Without caption bits maximising takes the whole screen.
    ShowWindow(full, SW_MAXIMIZE);
    RECT r{};
    GetWindowRect(full, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, w);
    EXPECT_EQ(r.bottom, h);
    SetActiveWindow(full);
    wintest::pump();
    std::vector<uint32_t> image = plat::desktopPixels();
    EXPECT_EQ(at(image, w - 3, h - 2), pixelOf(kRed));
    EXPECT_EQ(at(image, 3, h - plat::kTaskStripHeight), pixelOf(kRed));
    // While the strip is covered it must not answer hit tests either; otherwise the click posted
    // next could go to an invisible button instead of the window.
    EXPECT_EQ(plat::taskStripButtonAt(POINT{3, h - 2}), HWND(0));
    plat::InputEvent e;
    e.type = T::ButtonDown;
    e.x = 3;
    e.y = h - 2;
    plat::postInput(e);
    e.type = T::ButtonUp;
    plat::postInput(e);
    wintest::pump();
    EXPECT_EQ(presses, 1);

    // Another window active: the strip is drawn over the full-screen one again.
    HWND other = make("other", {100, 100, 200, 200}, kBlue);
    // The full-screen window keeps its size and only loses the activation. That alone must bring
    // the strip back, while the row just above it still shows red.
    SetActiveWindow(other);
    wintest::pump();
    image = plat::desktopPixels();
    EXPECT_NE(at(image, w - 3, h - 2), pixelOf(kRed));
    EXPECT_EQ(at(image, w - 3, h - plat::kTaskStripHeight - 1), pixelOf(kRed));
    EXPECT_EQ(at(image, 150, 150), pixelOf(kBlue));
}

TEST_F(PlatDesktop, ScreenshotIsAPpmOfTheImage)
{
    make("a", {10, 20, 30, 40}, kGreen);
    wintest::pump();
    const std::string path = testing::TempDir() + "gh-desktop-shot.ppm";
    ASSERT_TRUE(plat::saveScreenshot(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // 8 MiB is the most that is read, enough for about 2.79 million pixels at three bytes each. A
    // larger screen would cut the data short and fail the size check below.
    std::vector<char> bytes(1 << 23);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    std::remove(path.c_str());
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    ASSERT_EQ(std::string(bytes.data(), head.size()), head);
    // The exact size also rules out padding at the end of the rows and stray bytes after the last
    // pixel.
    ASSERT_EQ(bytes.size(), head.size() + std::size_t(w) * std::size_t(h) * 3);
    // The pixel at x = 15, y = 25 lies inside the window, which covers 10 to 29 by 20 to 39. Rows
    // run from the top and bytes in the order red, green, blue, so kGreen must read 30, 200, 60.
    const char* p = bytes.data() + head.size() + (std::size_t(25) * std::size_t(w) + 15) * 3;
    EXPECT_EQ(uint8_t(p[0]), 30);
    EXPECT_EQ(uint8_t(p[1]), 200);
    EXPECT_EQ(uint8_t(p[2]), 60);
    // A file that cannot be opened is reported through the return value.
    EXPECT_FALSE(plat::saveScreenshot("/nonexistent-folder/x.ppm"));
}

}  // namespace

TEST_F(PlatDesktop, TheDisplayIsNamedAfterTheOldestShownWindowThatBelongsToNoShownWindow)
{
    // A hidden owner, as the application's window owns the program's forms.
    HWND app = wintest::make("app", {0, 0, 10, 10});
    m_windows.push_back(app);
    // Visible and without an owner, yet not eligible because of WS_EX_TOOLWINDOW. As the other
    // window is hidden, there is no title window at this point.
    HWND tool = CreateWindowExA(WS_EX_TOOLWINDOW, "GhTestWindow", "Werkzeug", WS_POPUP | WS_VISIBLE, 10, 10, 60,
                                60, 0, 0, 0, nullptr);
    m_windows.push_back(tool);
    wintest::pump();
    EXPECT_EQ(plat::desktopTitleWindow(), HWND(0));

    auto shown = [this](const char* name, RECT r, HWND owner) {
        HWND h = wintest::make(name, r, owner, WS_POPUP);
        ShowWindow(h, SW_SHOWNA);
        m_windows.push_back(h);
        return h;
    };
    // main counts although it has an owner, because that owner is hidden. dialog does not, since
    // main is shown, and later has no owner but is younger than main.
    HWND main = shown("main", {0, 0, 400, 300}, app);
    HWND dialog = shown("dialog", {50, 50, 200, 150}, main);
    HWND later = shown("later", {500, 50, 600, 150}, 0);
    wintest::pump();
    EXPECT_EQ(plat::desktopTitleWindow(), main);
    // Minimised it still names the program.
    ShowWindow(main, SW_MINIMIZE);
    wintest::pump();
    EXPECT_EQ(plat::desktopTitleWindow(), main);
    // With main hidden, dialog no longer belongs to a shown window and becomes eligible; being
    // older than later, it comes first.
    ShowWindow(main, SW_HIDE);
    wintest::pump();
    EXPECT_EQ(plat::desktopTitleWindow(), dialog);
    // Asked again without pumping, so the answer may not depend on messages still waiting in the
    // queue.
    ShowWindow(dialog, SW_HIDE);
    EXPECT_EQ(plat::desktopTitleWindow(), later);
}

// A program's windows under its hidden application window: the oldest one
// stands for the program in the strip (its dialogs do not), and minimising
// it gives up the activation until its button brings it back.
TEST_F(PlatDesktop, TheMainWindowUnderAHiddenOwnerHasTheStripButton)
{
    HWND application = wintest::make("app", {0, 0, 1, 1}, 0, WS_POPUP);
    m_windows.push_back(application);
    HWND main = make("main", {100, 100, 400, 300}, kBlue);
    HWND dialog = make("dialog", {150, 150, 250, 200}, kGreen);
    // For a top-level window GWLP_HWNDPARENT sets the owner, not a parent. make() creates its
    // windows unowned, so both are attached to the hidden application window afterwards.
    SetWindowLongPtrA(main, GWLP_HWNDPARENT, LONG_PTR(application));
    SetWindowLongPtrA(dialog, GWLP_HWNDPARENT, LONG_PTR(application));
    SetWindowTextA(main, "Hauptfenster");
    SetWindowTextA(dialog, "Dialog");
    ShowWindow(dialog, SW_HIDE);
    SetActiveWindow(main);
    wintest::pump();
    // The buttons are fetched anew on each call, so the same helper can be used before and after a
    // change of visibility.
    auto texts = [] {
        std::vector<std::string> out;
        for (const plat::TaskStripButton& b : plat::taskStripButtons())
            out.push_back(b.text);
        return out;
    };
    EXPECT_EQ(texts(), std::vector<std::string>{"Hauptfenster"});
    // Showing the dialog must not add a second button, even though its direct owner is hidden just
    // like main's.
    ShowWindow(dialog, SW_SHOWNA);
    EXPECT_EQ(texts(), std::vector<std::string>{"Hauptfenster"});
    ShowWindow(dialog, SW_HIDE);

    ShowWindow(main, SW_MINIMIZE);
    wintest::pump();
    // With the dialog hidden and the application window never shown, no window is left to take
    // over the activation, so none is active.
    EXPECT_EQ(GetActiveWindow(), HWND(0));
    const std::vector<plat::TaskStripButton> buttons = plat::taskStripButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].window, main);
    EXPECT_FALSE(buttons[0].active);
    EXPECT_EQ(at(plat::desktopPixels(), 250, 200), pixelOf(GetSysColor(COLOR_DESKTOP)));

    plat::InputEvent down;
    down.type = T::ButtonDown;
    // The click goes to the middle of the rectangle the strip reports, which ties the reported
    // layout to the one used for hit testing.
    down.x = (buttons[0].rect.left + buttons[0].rect.right) / 2;
    down.y = (buttons[0].rect.top + buttons[0].rect.bottom) / 2;
    down.time = 5000;
    plat::InputEvent up = down;
    up.type = T::ButtonUp;
    up.time = 5010;
    plat::postInput(down);
    plat::postInput(up);
    wintest::pump();
    EXPECT_FALSE(IsIconic(main));
    EXPECT_EQ(GetActiveWindow(), main);
    // (250, 200) is the exact centre of main, which covers 100 to 399 by 100 to 299; it showed the
    // desktop while the window was minimised.
    EXPECT_EQ(at(plat::desktopPixels(), 250, 200), pixelOf(kBlue));
}
