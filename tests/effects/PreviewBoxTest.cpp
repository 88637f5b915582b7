/*
 * Checks the before/after preview box: fitting, zoom, layout, panning, and the pixels its render
 * passes produce. A pass runs off the test's thread, so tests start a comparison or an effect
 * preview, pump messages until the box is idle, and then read the after view's bitmap.
 * TestProvider stands in for an effect and can hold a pass at a gate, which makes merging of
 * requests and destruction during a pass repeatable. TableEnv supplies a different display table
 * per channel, so swapped or skipped tables show up as wrong bytes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "EffectEnv.h"
#include "EffectProvider.h"
#include "GModule.h"
#include "PlatResource.h"
#include "PixChannel.h"
#include "PixMapARGB32.h"
#include "PreviewBox.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace {

// Display tables that are not the identity: red inverted, green halved, blue
// as it is.
class TableEnv : public EffectEnvStd {
public:
    // Three tables of 256 entries lie one after another: red from 0, green from 256, blue from
    // 512.
    TableEnv()
    {
        for (int i = 0; i < 256; ++i) {
            tables[i] = uint8_t(255 - i);
            tables[256 + i] = uint8_t(i / 2);
            tables[512 + i] = uint8_t(i);
        }
    }
    // Points into this object, so the environment has to outlive the passes that read it.
    const uint8_t* gammaTables() override { return tables; }
    uint8_t tables[768];
};

// Writes the inverted source into the rectangle; can hold each call at a
// gate and answer false.
class TestProvider : public EffectCallbackProvider {
public:
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel*) override
    {
        // Set before the wait, so a test that sees it knows the pass is held at the gate or about
        // to reach it.
        inside.store(true);
        while (!gateOpen.load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // The rectangle is half open: right and bottom are not written. Source and target share
        // image coordinates but are indexed by their own widths. Alpha is kept and colour
        // inverted, so 0xFF102030 becomes 0xFFEFDFCF.
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) {
                const uint32_t p = source.argb()[y * source.width() + x];
                target.argb()[y * target.width() + x] = (p & 0xFF000000u) | (~p & 0x00FFFFFFu);
            }
        // Counted after the rows are written, and for calls that answer false too.
        calls.fetch_add(1);
        return answer;
    }
    EffectEnv& environment() override { return env; }

    TableEnv env;
    // Atomic because the render pass and the test's thread use them at the same time; answer is
    // plain and is set before the preview starts.
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> gateOpen{true};
    bool answer = true;
};

// An opaque picture whose channels change differently along x and y, so a shifted row or column
// gives another colour. Each channel wraps at 256: red at x = 40 is 280 & 255 = 24.
std::unique_ptr<PixMapARGB32> pattern(int w, int h)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map->argb()[y * w + x] = 0xFF000000u | uint32_t((x * 7) & 255) << 16 | uint32_t((y * 5) & 255) << 8 |
                                       uint32_t((x + y) & 255);
    return map;
}

// Polls on the test's thread and handles messages between polls, so work the box posts to this
// thread can finish. Gives up after 20 seconds and returns false, so a stuck pass fails the test
// and does not hang it.
bool waitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A 600 x 300 box (views of 280 x 250 in double view) on a borderless host.
class PreviewBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        initAppModule(plat::programInstance());
        // The view mode is static and outlives a box, so it is reset here and again in TearDown to
        // keep tests independent of their order.
        TPreviewBoxEx3::setSingleView(false);
        Application->Initialize();
        host = std::make_unique<TForm>(nullptr);
        host->SetBorderStyle(bsNone);
        host->SetBounds(10, 10, 600, 300);
        host->Show();
        box = new TPreviewBoxEx3(host.get());
        box->SetParent(host.get());
    }
    void TearDown() override
    {
        // The box goes before the form that owns it. A test that has deleted it already leaves
        // null here, which delete ignores.
        delete box;
        host.reset();
        TPreviewBoxEx3::setSingleView(false);
    }
    // Tests also call this last: their maps and provider are locals that are destroyed before
    // TearDown deletes the box, and a pass still running would read them.
    void idle() { ASSERT_TRUE(waitUntil([this] { return box->renderIdle(); })); }
    // Returns the bytes blue, green, red of a 32-bit pixel inside the after view's bitmap. Call it
    // once the box is idle, and again after a further pass or size change.
    const uint8_t* afterPixel(int x, int y)
    {
        return static_cast<const uint8_t*>(box->AfterImage->GetPicture()->GetBitmap()->GetScanLine(y)) + x * 4;
    }
    // Calls the handler directly with the left button held. The first call of a drag only records
    // the point; later ones pan by the difference.
    void drag(int x, int y)
    {
        box->ImageMouseMove(box->AfterImage, TShiftState() << ssLeft, x, y);
    }

    std::unique_ptr<TForm> host;
    TPreviewBoxEx3* box = nullptr;
    TableEnv env;
};

TEST_F(PreviewBox, FitsTheRectangleOfInterest)
{
    auto source = pattern(1000, 700);
    auto after = pattern(1000, 700);
    // Steps count from 15, which is 1:1. A width of 1000 in a view of 280 needs 4:1, step 18; the
    // offset is then 500 / 4 - 140 = -15 and 350 / 4 - 125 = -37.5, cut to -37. An extent of
    // exactly 280 x 250 already goes to 2:1, and 100 x 80 is enlarged to 200 x 160, since three
    // times 100 would exceed 280.
    struct Case {
        ClipRect rect;
        int zoom;
        const char* label;
        double cx, cy;
        int ox, oy;
    } cases[] = {
        {ClipRect(0, 0, 1000, 700), 18, "4:1", 500, 350, -15, -37},
        {ClipRect(0, 0, 280, 250), 16, "2:1", 140, 125, 0, 0},
        {ClipRect(0, 0, 100, 80), 14, "1:2", 50, 40, 0, 0},
    };
    for (const Case& c : cases) {
        box->startComparison(c.rect, source.get(), after.get(), &env, 600, 300, 0, 0);
        EXPECT_EQ(box->GetZoom(), c.zoom);
        EXPECT_EQ(box->ZoomBar->GetPosition(), c.zoom);
        EXPECT_EQ(box->ZoomLabel->GetCaption().std(), c.label);
        EXPECT_EQ(box->centreX(), c.cx);
        EXPECT_EQ(box->centreY(), c.cy);
        // The offsets are compared for the first case only; the zeros in the other rows are
        // fillers.
        if (c.zoom == 18) {
            EXPECT_EQ(box->offsetX(), c.ox);
            EXPECT_EQ(box->offsetY(), c.oy);
        }
        idle();
    }
}

TEST_F(PreviewBox, ZoomStepsStopAtTheEndsAndTheActiveViewButtonDoesNothing)
{
    auto source = pattern(64, 48);
    box->startComparison(ClipRect(0, 0, 64, 48), source.get(), source.get(), &env, 600, 300, 0, 0);
    // Position 0 is the largest magnification and 30 the smallest, so zooming in at 0 and zooming
    // out at 30 have to leave the step alone.
    int pos = 0;
    box->ZoomBarScroll(box->ZoomBar, scTrack, pos);
    ASSERT_EQ(box->GetZoom(), 0);
    EXPECT_EQ(box->ZoomLabel->GetCaption().std(), "1:16");
    box->ZoomInBtnClick(box->ZoomInBtn);
    EXPECT_EQ(box->GetZoom(), 0);
    pos = 30;
    box->ZoomBarScroll(box->ZoomBar, scTrack, pos);
    EXPECT_EQ(box->ZoomLabel->GetCaption().std(), "16:1");
    box->ZoomOutBtnClick(box->ZoomOutBtn);
    EXPECT_EQ(box->GetZoom(), 30);
    // The end-of-scroll notification changes nothing.
    pos = 3;
    box->ZoomBarScroll(box->ZoomBar, scEndScroll, pos);
    EXPECT_EQ(box->GetZoom(), 30);
    // The Zoom setter clamps and leaves the bar alone.
    box->SetZoom(44);
    EXPECT_EQ(box->GetZoom(), 30);
    box->SetZoom(-3);
    EXPECT_EQ(box->GetZoom(), 0);
    EXPECT_EQ(box->ZoomBar->GetPosition(), 30);

    // Double view is already active, so its button must not change the view size.
    const int w = box->viewWidth();
    box->DoubleBtnClick(box->DoubleBtn);
    EXPECT_FALSE(TPreviewBoxEx3::singleView());
    EXPECT_EQ(box->viewWidth(), w);
    idle();
}

TEST_F(PreviewBox, LaysOutBothViews)
{
    auto source = pattern(64, 48);
    box->startComparison(ClipRect(0, 0, 64, 48), source.get(), source.get(), &env, 600, 300, 0, 0);
    struct Place {
        TControl* c;
        int l, t, w, h;
        bool visible;
    };
    // Each frame starts 2 pixels left of and above its image and is 5 pixels larger both ways. The
    // zoom bar sits in the middle: 292 + 16 / 2 = 300, half the box's width.
    const Place twoViews[] = {
        {box->BeforeFrame, 3, 22, 285, 255, true}, {box->BeforeImage, 5, 24, 280, 250, true},
        {box->AfterFrame, 314, 22, 285, 255, true}, {box->AfterImage, 316, 24, 280, 250, true},
        {box->ZoomBar, 292, 24, 16, 250, true},     {box->ZoomInBtn, 281, 0, 21, 21, true},
        {box->ZoomOutBtn, 302, 0, 21, 21, true},   {box->SingleBtn, 9, 278, 21, 21, true},
        {box->DoubleBtn, 30, 278, 21, 21, true},
    };
    for (const Place& p : twoViews) {
        SCOPED_TRACE(p.c->GetName().std());
        EXPECT_EQ(p.c->GetBoundsRect(), TRect(p.l, p.t, p.l + p.w, p.t + p.h));
        EXPECT_EQ(p.c->GetVisible(), p.visible);
    }
    EXPECT_EQ(box->ZoomLabel->GetLeft(), 292);
    EXPECT_EQ(box->ZoomLabel->GetTop(), 281);
    EXPECT_EQ(box->StatusLabel->GetLeft(), 317);
    // The captions are centred on the quarter points of the 600 pixel width, 150 and 450.
    EXPECT_EQ(box->BeforeLabel->GetLeft() + box->BeforeLabel->GetWidth() / 2, 150);
    EXPECT_EQ(box->AfterLabel->GetLeft() + box->AfterLabel->GetWidth() / 2, 450);
    // The after view is white until its first pass has run.
    EXPECT_EQ(box->AfterImage->GetPicture()->GetBitmap()->GetWidth(), 280);

    // The click handler is called directly, so the button's down state is set by hand first.
    box->SingleBtn->SetDown(true);
    box->SingleBtnClick(box->SingleBtn);
    ASSERT_TRUE(TPreviewBoxEx3::singleView());
    const Place oneView[] = {
        {box->BeforeFrame, 3, 22, 285, 255, false}, {box->BeforeImage, 5, 24, 280, 250, false},
        {box->AfterFrame, 3, 22, 565, 255, true},   {box->AfterImage, 11, 24, 560, 250, true},
        {box->ZoomBar, 578, 24, 16, 250, true},     {box->ZoomInBtn, 553, 0, 21, 21, true},
        {box->ZoomOutBtn, 574, 0, 21, 21, true},
    };
    for (const Place& p : oneView) {
        SCOPED_TRACE(p.c->GetName().std());
        // Hidden controls are checked for visibility only; their bounds in the table are not
        // compared.
        if (p.visible) {
            EXPECT_EQ(p.c->GetBoundsRect(), TRect(p.l, p.t, p.l + p.w, p.t + p.h));
        }
        EXPECT_EQ(p.c->GetVisible(), p.visible);
    }
    EXPECT_FALSE(box->BeforeLabel->GetVisible());
    EXPECT_FALSE(box->AfterLabel->GetVisible());
    EXPECT_EQ(box->StatusLabel->GetLeft(), 60);
    EXPECT_EQ(box->ZoomLabel->GetLeft(), 572);
    // The single view is as wide as both views together, 2 * 280.
    EXPECT_EQ(box->viewWidth(), 560);
    idle();
}

TEST_F(PreviewBox, PanningStopsAtTheEdges)
{
    auto source = pattern(1000, 700);
    // Fitted at 1:1: the extent 280 x 250 is the view's.
    box->startComparison(ClipRect(0, 0, 279, 249), source.get(), source.get(), &env, 600, 300, 0, 0);
    ASSERT_EQ(box->GetZoom(), 15);
    ASSERT_EQ(box->offsetX(), 0);
    drag(200, 100);  // recorded only
    EXPECT_TRUE(box->dragging());
    EXPECT_EQ(box->offsetX(), 0);
    drag(100, 100);  // 100 to the right in the image
    EXPECT_EQ(box->offsetX(), 100);
    // The centre is taken from the new offset: 100 plus half the view, 140.
    EXPECT_EQ(box->centreX(), 240);
    drag(250, 100);  // past the left edge: back to 0, the centre stays
    EXPECT_EQ(box->offsetX(), 0);
    EXPECT_EQ(box->centreX(), 240);
    drag(260, 100);  // already at the edge: nothing
    EXPECT_EQ(box->offsetX(), 0);
    // The largest offsets are the image size less the view: 1000 - 280 = 720 and 700 - 250 = 450.
    // The centre stays at 240, as it did at the left edge.
    drag(-2000, -2000);  // past the right and bottom edges
    EXPECT_EQ(box->offsetX(), 720);
    EXPECT_EQ(box->offsetY(), 450);
    EXPECT_EQ(box->centreX(), 240);
    box->ImageMouseUp(box->AfterImage, mbLeft, TShiftState(), 0, 0);
    EXPECT_FALSE(box->dragging());
    // Without the left button nothing is recorded.
    box->ImageMouseMove(box->AfterImage, TShiftState(), 5, 5);
    EXPECT_FALSE(box->dragging());
    idle();
}

TEST_F(PreviewBox, ShowsTheCheckerUnderAlphaAndTheDisplayColourOfOpaquePixels)
{
    auto source = std::make_unique<PixMapARGB32>(GSize(40, 20));
    source->argb()[0] = 0x00102030u;   // transparent
    source->argb()[1] = 0xFF102030u;   // opaque
    source->argb()[2] = 0x80102030u;   // half
    box->startComparison(ClipRect(0, 0, 40, 20), source.get(), source.get(), &env, 600, 300, 0, 0);
    // A 40 x 20 image would be fitted enlarged; step 15 gives one display pixel per source pixel.
    // The offsets are then 20 - 140 = -120 and 10 - 125 = -115, negative because the image is
    // smaller than the view.
    int pos = 15;
    box->ZoomBarScroll(box->ZoomBar, scTrack, pos);
    ASSERT_EQ(box->offsetX(), -120);
    ASSERT_EQ(box->offsetY(), -115);
    idle();
    // Display (120, 115) is source (0, 0); the square there is 204.
    const uint8_t* p = afterPixel(120, 115);
    EXPECT_EQ(p[0], 204);
    EXPECT_EQ(p[1], 204);
    EXPECT_EQ(p[2], 204);
    p = afterPixel(121, 115);
    EXPECT_EQ(p[0], 0x30);            // blue table: identity
    EXPECT_EQ(p[1], 0x20 / 2);        // green halved
    EXPECT_EQ(p[2], 255 - 0x10);      // red inverted
    p = afterPixel(122, 115);
    // Alpha 128 gives the weight 128 * 256 / 255 = 128, so blue is 204 + ((48 - 204) * 128 >> 8) =
    // 126. Blue is used because its table leaves values as they are.
    const int w = 0x80 * 256 / 255;
    EXPECT_EQ(p[0], 204 + (((0x30 - 204) * w) >> 8));
    // Outside the image: the checker of the view, 255 on odd squares.
    p = afterPixel(16, 0);
    EXPECT_EQ(p[0], 255);
    p = afterPixel(0, 0);
    EXPECT_EQ(p[0], 204);
}

TEST_F(PreviewBox, EffectModeComputesVisibleRowsOnceAndMixes)
{
    auto source = pattern(1000, 700);
    TestProvider provider;
    auto mask = std::make_unique<PixChannel>(GSize(1000, 700));
    // A mask of 255 throughout lets the effect act on the whole image.
    std::memset(mask->pixels(), 255, 1000 * 700);
    box->startEffectPreview(ClipRect(0, 0, 1000, 700), source.get(), mask.get(), 30, 3, &provider, 600, 300, 0,
                            0);
    EXPECT_EQ(box->StatusLabel->GetCaption().std(), "Transp.: 30%, Multiplikation");
    idle();
    // 1:16: each source row fills 16 display rows, so 250 rows show 16
    // source rows, each computed once.
    int pos = 0;
    box->ZoomBarScroll(box->ZoomBar, scTrack, pos);
    idle();
    // Counts the source rows the provider was asked for, not display rows: 250 / 16 is 15.6, so 16
    // rows are touched.
    EXPECT_EQ(box->lastPassRows(), 16);
    // The last display column shows a source column cut by the view's edge
    // (280 / 16 = 17.5 columns): it is computed and mixed like the others.
    {
        // Source positions are 16.16 fixed point: at 1:16 one display pixel is 65536 / 16 = 4096.
        // Display column 279 lies 279 * 4096 >> 16 = 17 source columns from the left edge, the
        // eighteenth and partly cut one.
        const int64_t x = ((int64_t(box->offsetX()) * 4096) >> 16) + ((279 * 4096) >> 16);
        const int64_t y = (int64_t(box->offsetY()) * 4096) >> 16;
        const uint32_t s = source->argb()[y * 1000 + x];
        // The expected colour is built on 1 x 1 maps: the inverted pixel is mixed over the source
        // with the preview's transparency and mode, then sent through the display tables.
        PixMapARGB32 want(GSize(1, 1)), lower(GSize(1, 1));
        lower.argb()[0] = s;
        want.argb()[0] = (s & 0xFF000000u) | (~s & 0x00FFFFFFu);
        const uint8_t full = 255;
        want.mix(lower, want, &full, 30, 3, 0, 0, 1, 1);
        const uint8_t* p = afterPixel(279, 0);
        const uint32_t w = want.argb()[0];
        EXPECT_EQ(p[0], provider.env.tables[512 + (w & 255)]);
        EXPECT_EQ(p[1], provider.env.tables[256 + ((w >> 8) & 255)]);
    }
    pos = 15;
    box->ZoomBarScroll(box->ZoomBar, scTrack, pos);
    idle();
    // At 1:1 each of the 250 display rows shows a source row of its own, as the image is 700 rows
    // high.
    EXPECT_EQ(box->lastPassRows(), 250);
}

TEST_F(PreviewBox, StatusPadsTheTransparency)
{
    auto source = pattern(40, 30);
    TestProvider provider;
    // No mask is passed here. A one-digit percentage gets a leading blank, so the text is as long
    // as with 30%.
    box->startEffectPreview(ClipRect(0, 0, 40, 30), source.get(), nullptr, 5, 0, &provider, 600, 300, 0, 0);
    EXPECT_EQ(box->StatusLabel->GetCaption().std(), "Transp.:  5%, Normal");
    idle();
}

TEST_F(PreviewBox, AFailingProviderStillShowsItsRows)
{
    auto source = pattern(40, 30);
    TestProvider provider;
    // The provider writes its rows before it answers false, and those rows must still reach the
    // view.
    provider.answer = false;
    box->startEffectPreview(ClipRect(0, 0, 40, 30), source.get(), nullptr, 0, 0, &provider, 600, 300, 0, 0);
    int pos = 15;
    box->ZoomBarScroll(box->ZoomBar, scTrack, pos);
    idle();
    // At 1:1 the whole image fits, so all 30 rows are computed. It starts at display (140 - 20,
    // 125 - 15) = (120, 110).
    EXPECT_EQ(box->lastPassRows(), 30);
    // Source (0, 0) at display (120, 110), inverted by the provider.
    const uint32_t s = source->argb()[0];
    const uint8_t* p = afterPixel(120, 110);
    // Source (0, 0) has blue 0, so the inverted value is 255. Transparency 0 in mode 0 shows it
    // unmixed, and the blue table keeps it.
    EXPECT_EQ(p[0], uint8_t(~s & 255));
}

TEST_F(PreviewBox, ComparisonShowsTheAfterMapWithoutAProvider)
{
    auto source = pattern(40, 30);
    auto after = std::make_unique<PixMapARGB32>(GSize(40, 30));
    for (int i = 0; i < 40 * 30; ++i)
        after->argb()[i] = 0xFF123456u;
    // A comparison must leave the status text alone; only an effect preview writes it.
    box->StatusLabel->SetCaption("untouched");
    box->startComparison(ClipRect(0, 0, 40, 30), source.get(), after.get(), &env, 600, 300, 0, 0);
    EXPECT_EQ(box->StatusLabel->GetCaption().std(), "untouched");
    int pos = 15;
    box->ZoomBarScroll(box->ZoomBar, scTrack, pos);
    idle();
    // Without a provider no rows are computed; the after map is shown through the display tables
    // alone. Its red 0x12 appears as 255 - 18 = 237.
    EXPECT_EQ(box->lastPassRows(), 0);
    const uint8_t* p = afterPixel(120, 110);
    const uint32_t a = after->argb()[0];
    EXPECT_EQ(p[0], env.tables[512 + (a & 255)]);
    EXPECT_EQ(p[2], env.tables[(a >> 16) & 255]);
}

TEST_F(PreviewBox, RequestsDuringAPassCoalesceIntoOneMore)
{
    auto source = pattern(64, 48);
    TestProvider provider;
    box->startEffectPreview(ClipRect(0, 0, 64, 48), source.get(), nullptr, 0, 0, &provider, 600, 300, 0, 0);
    idle();
    // The gate is closed only once the box is idle, so the next request is the one held. The
    // inside flag is cleared because earlier passes have set it.
    provider.gateOpen.store(false);
    provider.inside.store(false);
    box->requestRender();
    ASSERT_TRUE(waitUntil([&] { return provider.inside.load(); }));
    // Read while a pass is held and not yet counted. The difference of 2 is that pass plus one
    // more for all 20 requests.
    const int before = box->passes();
    for (int i = 0; i < 20; ++i)
        box->requestRender();
    provider.gateOpen.store(true);
    idle();
    EXPECT_EQ(box->passes() - before, 2);
}

TEST_F(PreviewBox, DestroyedWhileAPassRuns)
{
    auto source = pattern(64, 48);
    TestProvider provider;
    box->startEffectPreview(ClipRect(0, 0, 64, 48), source.get(), nullptr, 0, 0, &provider, 600, 300, 0, 0);
    idle();
    provider.gateOpen.store(false);
    provider.inside.store(false);
    box->requestRender();
    ASSERT_TRUE(waitUntil([&] { return provider.inside.load(); }));
    // Deleting the box blocks this thread until the pass ends, so another thread has to open the
    // gate. The 50 ms give the delete time to start waiting.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        provider.gateOpen.store(true);
    });
    delete box;  // waits for the pass, then frees the views and the result
    // Keeps TearDown from deleting the box a second time.
    box = nullptr;
    // Joined before the provider, which the thread uses by reference, goes out of scope.
    opener.join();
    // An unchanged count after a short wait shows that no pass calls the provider once the box is
    // gone.
    const int calls = provider.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(provider.calls.load(), calls);
}

TEST_F(PreviewBox, ResizeRendersAfterTheSizeSettles)
{
    auto source = pattern(64, 48);
    box->startComparison(ClipRect(0, 0, 64, 48), source.get(), source.get(), &env, 600, 300, 0, 0);
    idle();
    const int passes = box->passes();
    box->resize(500, 260);
    // Of the 100 pixels lost in width each view gives up half, 280 - 50 = 230; the height loses
    // all 40, 250 - 40 = 210.
    EXPECT_EQ(box->viewWidth(), 230);
    EXPECT_EQ(box->viewHeight(), 210);
    // The layout follows at once but the pass is delayed: handling the pending messages must not
    // start one yet.
    Application->ProcessMessages();
    EXPECT_EQ(box->passes(), passes);
    ASSERT_TRUE(waitUntil([&] { return box->passes() > passes; }));
    idle();
}

// The names come from a static function, so no form or box is needed. Mode 3 is the name the
// effect preview's status line shows.
TEST(PreviewBoxNames, BlendModeNames)
{
    EXPECT_EQ(TPreviewBoxEx3::mixOpName(0), "Normal");
    EXPECT_EQ(TPreviewBoxEx3::mixOpName(3), "Multiplikation");
    EXPECT_EQ(TPreviewBoxEx3::mixOpName(18), "Blau");
    EXPECT_EQ(TPreviewBoxEx3::mixOpName(19), "");
}

}  // namespace

namespace {

// No preview is started: glyphs, hints and captions have to be in place as soon as the box is
// constructed.
TEST_F(PreviewBox, ButtonsCarryTheirGlyphsAndHints)
{
    for (TSpeedButton* b : {box->ZoomInBtn, box->ZoomOutBtn, box->SingleBtn, box->DoubleBtn}) {
        SCOPED_TRACE(b->GetName().std());
        EXPECT_EQ(b->GetGlyph()->GetWidth(), 16);
        EXPECT_EQ(b->GetGlyph()->GetHeight(), 16);
        EXPECT_TRUE(b->GetFlat());
        EXPECT_EQ(b->GetWidth(), 21);
    }
    // The comparison is byte by byte, so the encoding of these literals has to match what std()
    // returns for the umlauts.
    EXPECT_EQ(box->ZoomInBtn->GetHint().std(), "Ansicht vergrößern");
    EXPECT_EQ(box->ZoomOutBtn->GetHint().std(), "Ansicht verkleinern");
    EXPECT_EQ(box->SingleBtn->GetHint().std(), "Eine Ansicht");
    EXPECT_EQ(box->DoubleBtn->GetHint().std(), "Zwei Ansichten");
    EXPECT_EQ(box->SingleBtn->GetGroupIndex(), 1);
    // Double view is the mode set in SetUp, so its button starts pressed.
    EXPECT_TRUE(box->DoubleBtn->GetDown());
    EXPECT_FALSE(box->ZoomBar->GetTabStop());
    EXPECT_EQ(box->BeforeLabel->GetCaption().std(), "Vorher");
    EXPECT_EQ(box->AfterLabel->GetCaption().std(), "Nachher");
}

}  // namespace
