// The slideshow window: placement of a picture on the screen, the walk over
// the file list on its ticks (called here by hand instead of waiting for
// the timer), the keys, the buffer size of a hostile header and the tile
// drawing through the display gamma tables (suite Slideshow).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Config.h"
#include "DisplayGamma.h"
#include "GImageLoaderPool.h"
#include "LoaderSrv.h"
#include "MonitorGamma.h"
#include "PlatDesktop.h"
#include "PlatInput.h"
#include "PlatPaint.h"
#include "SlideWindow.h"
#include "ScratchDir.h"
#include "VclApplication.h"

namespace {

// Writes a w x h binary PPM of one colour (r, g, b).
void writePpm(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int i = 0; i < w * h; ++i) {
        const uint8_t px[3] = {r, g, b};
        std::fwrite(px, 1, 3, f);
    }
    std::fclose(f);
}

void writeText(const std::string& path, const char* text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

// Records what it shows and closes; files whose name holds "huge" claim
// 65536 x 65536 in their header, "wide" 65537 x 65536.
class TTestShow : public TSlideshowWindow {
    VCL_CLASS(TTestShow, TSlideshowWindow)

public:
    explicit TTestShow(LoaderSrv* loader) : TSlideshowWindow(nullptr) { setLoader(loader); }

    std::vector<int> shown;
    int closes = 0;
    std::set<std::string> fullReads;

protected:
    bool readImage(const GString& path, Thumbnail& info, unsigned* pixels) override
    {
        const std::string name = path.c_str();
        if (pixels)
            fullReads.insert(name);
        if (name.find("huge") != std::string::npos || name.find("wide") != std::string::npos) {
            info.clear();
            info.width = name.find("wide") != std::string::npos ? 65537 : 65536;
            info.height = 65536;
            return true;
        }
        return TSlideshowWindow::readImage(path, info, pixels);
    }
    void pictureShown(int index) override { shown.push_back(index); }
    void DoClose(TCloseAction& action) override
    {
        ++closes;
        TSlideshowWindow::DoClose(action);
    }
};

class Slideshow : public testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        theConfig.jpx = false;
        theConfig.gammaEnabled = false;
        GH::buildMonitorGammaTables();
    }
    void TearDown() override
    {
        theConfig.gammaEnabled = false;
        GH::buildMonitorGammaTables();
    }
    // count pictures p0.ppm ... of sizes 2x1, 3x1, ...; names listed in
    // missing are left out, those in broken hold no image.
    std::unique_ptr<TTestShow> makeShow(int count, const std::set<int>& missing = {},
                                        const std::set<int>& broken = {})
    {
        auto show = std::make_unique<TTestShow>(&m_loader);
        for (int i = 0; i < count; ++i) {
            const std::string path = m_dir.path() + "/p" + std::to_string(i) + ".ppm";
            if (broken.count(i))
                writeText(path, "P6\nnot an image\n");
            else if (!missing.count(i))
                writePpm(path, 2 + i, 1, uint8_t(10 * i), 0, 0);
            show->fileList->Add(path.c_str());
        }
        return show;
    }
    std::string path(const std::string& name) const { return m_dir.path() + "/" + name; }

    ghtest::ScratchDir m_dir;
    LoaderSrv m_loader{new GImageLoaderPool(), nullptr};
};

TEST(SlideshowPlacement, ShrinksEnlargesCapsAndCentres)
{
    struct Case {
        int screenW, screenH, w, h, display;
        GRect expected;  // left, top, right, bottom
    };
    const Case cases[] = {
        {1600, 1200, 4000, 3000, 1, {0, 0, 1600, 1200}},
        {1600, 1200, 640, 480, 1, {480, 360, 1120, 840}},
        {1600, 1200, 100, 50, 3, {0, 200, 1600, 1000}},
        // The cap: 16 times, not 24.
        {1600, 1200, 50, 50, 3, {400, 200, 1200, 1000}},
        // Without the shrink bit a large picture keeps its size, centred off
        // the screen's corner.
        {1600, 1200, 4000, 3000, 0, {-1200, -900, 2800, 2100}},
        {1600, 1200, 4000, 3000, 2, {-1200, -900, 2800, 2100}},
        // Only one side larger still shrinks; one side equal does not enlarge.
        {1600, 1200, 3200, 600, 1, {0, 450, 1600, 750}},
        {1600, 1200, 1600, 100, 3, {0, 550, 1600, 650}},
        // A picture of 0 x 0 is taken as 1 x 1.
        {800, 600, 0, 0, 3, {392, 292, 408, 308}},
        {800, 600, 0, 0, 1, {399, 299, 400, 300}},
        // A thin line shrunk to a height of 0 keeps one row.
        {800, 600, 100000, 1, 1, {0, 300, 800, 301}},
    };
    for (const Case& c : cases) {
        const GRect r = TSlideshowWindow::placement(c.screenW, c.screenH, c.w, c.h, c.display);
        EXPECT_EQ(r.left, c.expected.left) << c.w << "x" << c.h << " display " << c.display;
        EXPECT_EQ(r.top, c.expected.top) << c.w << "x" << c.h << " display " << c.display;
        EXPECT_EQ(r.right, c.expected.right) << c.w << "x" << c.h << " display " << c.display;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.w << "x" << c.h << " display " << c.display;
    }
}

TEST_F(Slideshow, ShowingStartsTheTimerAndTheFirstPictureAtOnce)
{
    auto show = makeShow(3);
    show->interval = 750;
    EXPECT_FALSE(show->Timer->GetEnabled());
    EXPECT_EQ(show->Timer->GetInterval(), 2000u);
    EXPECT_EQ(show->GetWindowState(), wsMaximized);
    EXPECT_EQ(GetWindowLongA(show->GetHandle(), GWL_STYLE) & WS_CAPTION, 0);
    show->Show();
    EXPECT_TRUE(show->Timer->GetEnabled());
    EXPECT_EQ(show->Timer->GetInterval(), 750u);
    EXPECT_EQ(show->shown, std::vector<int>{0});
    EXPECT_EQ(show->currentImage().width, 2);
    // Maximised without caption bits: the whole screen.
    RECT r{};
    GetWindowRect(show->GetHandle(), &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    show->Close();
    EXPECT_FALSE(show->Timer->GetEnabled());
}

TEST_F(Slideshow, PageUpGoesBackToThePictureBeforeTheCurrentOne)
{
    // count, pictures shown before the key, the picture the key shows.
    struct Case {
        int count, before, expected;
    };
    const Case cases[] = {
        {5, 1, 4},  // right after the first of five: the fifth
        {5, 2, 0},  // next index 2 becomes 0
        {5, 4, 2},
        {5, 0, 3},  // next index 0 becomes count - 2
        {1, 1, 0},  // next index 1 becomes count - 1
        {1, 0, 0},  // count - 2 is negative: 0
    };
    for (const Case& c : cases) {
        auto show = makeShow(c.count);
        for (int i = 0; i < c.before; ++i)
            show->TimerTimer(nullptr);
        show->shown.clear();
        WORD key = VK_PRIOR;
        show->FormKeyDown(nullptr, key, TShiftState());
        EXPECT_EQ(show->shown, std::vector<int>{c.expected}) << c.count << " files, " << c.before << " shown";
        EXPECT_TRUE(show->Timer->GetEnabled());
    }
}

TEST_F(Slideshow, KeysAndButtons)
{
    auto show = makeShow(3);
    show->TimerTimer(nullptr);
    WORD key = VK_NEXT;
    show->FormKeyDown(nullptr, key, TShiftState());
    EXPECT_EQ(show->shown, (std::vector<int>{0, 1}));
    EXPECT_TRUE(show->Timer->GetEnabled());
    for (WORD other : {WORD('A'), WORD(VK_HOME), WORD(VK_LEFT)}) {
        show->FormKeyDown(nullptr, other, TShiftState());
        EXPECT_EQ(show->closes, 0) << other;
    }
    int expectedCloses = 0;
    for (WORD closing : {WORD(VK_ESCAPE), WORD(VK_RETURN), WORD(VK_SPACE)}) {
        show->FormKeyDown(nullptr, closing, TShiftState());
        EXPECT_EQ(show->closes, ++expectedCloses) << closing;
    }
    for (TMouseButton b : {mbLeft, mbRight, mbMiddle}) {
        show->FormMouseDown(nullptr, b, TShiftState(), 5, 5);
        EXPECT_EQ(show->closes, ++expectedCloses);
    }
    EXPECT_EQ(show->shown, (std::vector<int>{0, 1}));
}

TEST_F(Slideshow, TheEndOfTheListClosesOrWraps)
{
    // The last file missing, without looping: the tick after the one that
    // showed the file before it closes the window.
    auto show = makeShow(3, {2});
    show->TimerTimer(nullptr);
    show->TimerTimer(nullptr);
    EXPECT_EQ(show->shown, (std::vector<int>{0, 1}));
    EXPECT_EQ(show->closes, 0);
    show->TimerTimer(nullptr);
    EXPECT_EQ(show->closes, 1);
    EXPECT_EQ(show->shown, (std::vector<int>{0, 1}));
    EXPECT_EQ(show->currentImage().width, 3);

    // With looping the missing file is skipped and the list starts again.
    auto looping = makeShow(3, {2});
    looping->loop = true;
    for (int i = 0; i < 4; ++i)
        looping->TimerTimer(nullptr);
    EXPECT_EQ(looping->shown, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(looping->closes, 0);

    // One file with looping: shown again at every tick.
    auto single = makeShow(1);
    single->loop = true;
    for (int i = 0; i < 3; ++i)
        single->TimerTimer(nullptr);
    EXPECT_EQ(single->shown, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(single->closes, 0);

    // An empty list does nothing at all.
    auto empty = makeShow(0);
    empty->TimerTimer(nullptr);
    EXPECT_TRUE(empty->shown.empty());
    EXPECT_EQ(empty->closes, 0);
}

TEST_F(Slideshow, UnreadableFilesAreNeverShown)
{
    // Missing, broken and an image of another kind in disguise: with
    // looping the ticks go on and the screen stays black.
    auto show = makeShow(3, {0}, {1, 2});
    show->loop = true;
    for (int i = 0; i < 3; ++i)
        show->TimerTimer(nullptr);
    EXPECT_TRUE(show->shown.empty());
    EXPECT_EQ(show->closes, 0);
    EXPECT_EQ(show->currentPixels(), nullptr);
    EXPECT_EQ(show->nextIndex(), 0);

    // Without looping the first tick reaches the end and closes.
    auto once = makeShow(3, {0}, {1, 2});
    once->TimerTimer(nullptr);
    EXPECT_EQ(once->closes, 1);
    EXPECT_TRUE(once->shown.empty());
}

TEST_F(Slideshow, WhenEveryFileFailsTheOldPictureStays)
{
    auto show = makeShow(2);
    show->loop = true;
    show->TimerTimer(nullptr);
    ASSERT_EQ(show->shown, std::vector<int>{0});
    const unsigned* pixels = show->currentPixels();
    ASSERT_NE(pixels, nullptr);
    std::remove(show->fileList->Get(0).c_str());
    std::remove(show->fileList->Get(1).c_str());
    show->TimerTimer(nullptr);
    EXPECT_EQ(show->shown, std::vector<int>{0});
    EXPECT_EQ(show->currentPixels(), pixels);
    EXPECT_EQ(show->currentImage().width, 2);
    EXPECT_EQ(show->nextIndex(), 1);
    EXPECT_EQ(show->closes, 0);
}

TEST_F(Slideshow, AHeaderTooLargeForAnyBufferIsSkipped)
{
    // 65536 x 65536 x 4 is 2^34: in 32 bits the byte count would wrap to 0;
    // 65537 x 65536 x 4 wraps to 256 KB, a block the full read overruns.
    auto show = std::make_unique<TTestShow>(&m_loader);
    writePpm(path("huge.ppm"), 4, 4, 0, 0, 0);
    writePpm(path("wide.ppm"), 4, 4, 0, 0, 0);
    writePpm(path("next.ppm"), 5, 3, 1, 2, 3);
    show->fileList->Add(path("huge.ppm").c_str());
    show->fileList->Add(path("wide.ppm").c_str());
    show->fileList->Add(path("next.ppm").c_str());
    show->TimerTimer(nullptr);
    EXPECT_EQ(show->shown, std::vector<int>{2});
    EXPECT_EQ(show->fullReads, std::set<std::string>{path("next.ppm")});
    EXPECT_EQ(show->currentImage().width, 5);
    EXPECT_EQ(show->currentImage().height, 3);
}

TEST_F(Slideshow, TilesPassTheGammaTablesAndLeaveBlackAroundThePicture)
{
    theConfig.gammaEnabled = true;
    theConfig.gammaRed = 2.0;
    theConfig.gammaGreen = 1.0;
    theConfig.gammaBlue = 0.5;
    GH::buildMonitorGammaTables();
    auto show = std::make_unique<TTestShow>(&m_loader);
    // Smaller than the screen and not enlarged: its own size, centred.
    writePpm(path("grey.ppm"), 300, 200, 100, 120, 140);
    show->fileList->Add(path("grey.ppm").c_str());
    show->display = 1;
    show->Show();
    ASSERT_EQ(show->shown, std::vector<int>{0});
    const GRect r = show->pictureRect();
    HDC dc = GetDC(show->GetHandle());
    const uint8_t* t = GH::displayGammaTables;
    const COLORREF inside = RGB(t[100], t[256 + 120], t[512 + 140]);
    EXPECT_EQ(GetPixel(dc, r.left, r.top), inside);
    // Past the first 128 x 128 tile, and the last pixel.
    EXPECT_EQ(GetPixel(dc, r.left + 130, r.top + 129), inside);
    EXPECT_EQ(GetPixel(dc, r.right - 1, r.bottom - 1), inside);
    EXPECT_EQ(GetPixel(dc, r.left - 1, r.top), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, r.right, r.bottom - 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, r.left, r.bottom), RGB(0, 0, 0));
    ReleaseDC(show->GetHandle(), dc);
    EXPECT_NE(inside, RGB(100, 120, 140));
    show->Close();
}

TEST_F(Slideshow, TheEditSidecarIsAppliedOnlyWithTheSwitch)
{
    writePpm(path("p1.ppm"), 8, 4, 200, 40, 40);
    writeText(path("p1.jpx"), "[ColorPalette]\nbUseColorPalette=1\nColorPalette=BlackWhite\n");
    for (bool on : {false, true}) {
        theConfig.jpx = on;
        auto show = std::make_unique<TTestShow>(&m_loader);
        show->fileList->Add(path("p1.ppm").c_str());
        show->TimerTimer(nullptr);
        ASSERT_EQ(show->shown, std::vector<int>{0});
        const unsigned px = show->currentPixels()[0];
        const bool grey = (px & 0xFF) == (px >> 8 & 0xFF) && (px >> 8 & 0xFF) == (px >> 16 & 0xFF);
        EXPECT_EQ(grey, on) << std::hex << px;
    }
}

}  // namespace
