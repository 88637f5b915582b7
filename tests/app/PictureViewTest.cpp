/*
 * Exercises the view that a picture owns, from the geometry of its block walk to the pixels that
 * reach a canvas or a pixmap. Geometry cases send a job through render() into a recording renderer
 * and read back the blocks it was handed. Pixel cases render frames, selections and thumbnails of
 * small generated pictures and compare them with a formula or with another pass. The view keeps
 * one block buffer, an optional back buffer, the data of its last walk and a list of effects,
 * which are checked through its accessors.
 */
#include "PictureView.h"

#include <gtest/gtest.h>

#include "MemSrv.h"
#include "ViewEffect.h"
#include "ViewTestSupport.h"

using namespace viewtest;

namespace {

// Shift 8 means blocks of 1 << 8 = 256 pixels a side, hence the 256 x 256 block buffer. The back
// buffer exists only after a size was accepted.
TEST(PictureView, EveryPictureOwnsOneOnceTheFactoryIsInstalled)
{
    auto p = makePicture(4, 3, [](int, int) { return 0xFF000000u; });
    GH::PictureView* view = GH::PictureView::of(p.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->blockShift(), 8);
    EXPECT_EQ(view->blockBuffer().size(), GSize(256, 256));
    EXPECT_EQ(view->backBuffer(), nullptr);
    // At four bytes a pixel this asks for 40 GB. The refusal must return false and leave no buffer
    // behind, and a modest size must still work afterwards.
    EXPECT_FALSE(view->setBackBufferSize(GSize(100000, 100000)));
    EXPECT_EQ(view->backBuffer(), nullptr);
    EXPECT_TRUE(view->setBackBufferSize(GSize(7, 5)));
    EXPECT_EQ(view->backBuffer()->size(), GSize(7, 5));
}

// The walk's step and offsets, and the picture rectangle, for the zooms the
// renderers switch on.
TEST(PictureView, StepOffsetsAndPictureRectangleFollowTheZoom)
{
    auto p = makePicture(640, 400, [](int, int) { return 0xFF000000u; });
    GH::PictureView& view = *GH::PictureView::of(p.get());
    // The step is 65536 / zoom cut to an integer, the 16.16 source distance per view pixel: zoom
    // 20 gives 3276.8, stored as 3276. The offsets scale by the uncut quotient: at zoom 3 the step
    // is 21845, yet -10 gives -218453 and not -218450. The picture rectangle is the zoomed size
    // moved by the negated offset, so 0.25 with offsets -10 and 7 places 160 x 100 at 10, -7.
    struct Case {
        double zoom;
        int ox, oy;
        int64_t step, ox16, oy16;
        GRect picture;
    } cases[] = {
        {1.0, 0, 0, 65536, 0, 0, GRect(0, 0, 640, 400)},
        {20.0, 0, 0, 3276, 0, 0, GRect(0, 0, 12800, 8000)},
        {0.25, -10, 7, 262144, -2621440, 1835008, GRect(10, -7, 170, 93)},
        {0.125, 3, 0, 524288, 1572864, 0, GRect(-3, 0, 77, 50)},
        {3.0, -10, 0, 21845, -218453, 0, GRect(10, 0, 1930, 1200)},
    };
    for (const Case& c : cases) {
        RecordingRenderer rec;
        ViewRenderJob job;
        job.picture = p.get();
        job.zoom = c.zoom;
        job.offsetX = c.ox;
        job.offsetY = c.oy;
        job.targetRect = GRect(0, 0, 10, 10);
        view.render(job, rec);
        // A 10 x 10 target fits into one block. The check is an ASSERT because the next line reads
        // that block.
        ASSERT_EQ(rec.blocks.size(), 1u) << c.zoom;
        const RenderBlock& b = rec.blocks[0];
        EXPECT_EQ(b.step, c.step) << c.zoom;
        EXPECT_EQ(b.offsetX16, c.ox16) << c.zoom;
        EXPECT_EQ(b.offsetY16, c.oy16) << c.zoom;
        EXPECT_EQ(b.pictureRect, c.picture) << c.zoom;
        EXPECT_EQ(rec.blockShift, 8);
    }
}

// A 590 x 295 target cut from its own corner gives columns of 256, 256 and 78 pixels and rows of
// 256 and 39: six blocks, row by row.
TEST(PictureView, BlocksAlignOnTheTargetsCorner)
{
    auto p = makePicture(250, 200, [](int, int) { return 0xFF000000u; });
    GH::PictureView& view = *GH::PictureView::of(p.get());
    RecordingRenderer rec;
    ViewRenderJob job;
    job.picture = p.get();
    job.zoom = 2.0;
    job.offsetX = -20;  // the picture starts at view column 20
    job.targetRect = GRect(10, 5, 600, 300);
    view.render(job, rec);
    ASSERT_EQ(rec.blocks.size(), 6u);
    // At zoom 2 the picture covers view columns 20 to 520. The first block starts at 10, so its
    // picture part starts at 10 and its source ends at (266 - 20) / 2 = 123. The third starts at
    // 522, past the picture: its part is empty and its source is the single pixel at (522 - 20) /
    // 2 = 251. Rows are cut downwards, 5 / 2 to 2 and 261 / 2 to 130.
    struct Want {
        GPoint pos;
        GRect blockRect, part, source;
    } want[] = {
        {GPoint(10, 5), GRect(0, 0, 256, 256), GRect(10, 0, 256, 256), GRect(0, 2, 123, 130)},
        {GPoint(266, 5), GRect(0, 0, 256, 256), GRect(0, 0, 254, 256), GRect(123, 2, 250, 130)},
        {GPoint(522, 5), GRect(0, 0, 78, 256), GRect(), GRect(251, 2, 252, 3)},
        {GPoint(10, 261), GRect(0, 0, 256, 39), GRect(10, 0, 256, 39), GRect(0, 130, 123, 150)},
        {GPoint(266, 261), GRect(0, 0, 256, 39), GRect(0, 0, 254, 39), GRect(123, 130, 250, 150)},
        {GPoint(522, 261), GRect(0, 0, 78, 39), GRect(), GRect(251, 130, 252, 131)},
    };
    for (size_t i = 0; i < 6; ++i) {
        const RenderBlock& b = rec.blocks[i];
        EXPECT_EQ(b.blockPos, want[i].pos) << i;
        EXPECT_EQ(b.blockRect, want[i].blockRect) << i;
        EXPECT_EQ(b.picturePart, want[i].part) << i;
        EXPECT_EQ(b.sourceRect, want[i].source) << i;
    }
}

// Wide pictures: the 16.16 positions pass 2^31 and must stay exact.
TEST(PictureView, PositionsPastTwoToTheThirtyFirstStayExact)
{
    auto p = makePicture(40000, 40, [](int, int) { return 0xFF000000u; });
    GH::PictureView& view = *GH::PictureView::of(p.get());
    RecordingRenderer rec;
    ViewRenderJob job;
    job.picture = p.get();
    job.zoom = 0.1;
    job.targetRect = GRect(0, 0, 4000, 1);
    view.render(job, rec);
    // 4000 view columns need 16 blocks, the last starting at 15 * 256 = 3840. Its source position,
    // 3840 * 655360 = 2516582400, does not fit a signed 32-bit integer, hence the 64-bit cast
    // below.
    ASSERT_EQ(rec.blocks.size(), 16u);
    const RenderBlock& last = rec.blocks.back();
    EXPECT_EQ(last.step, 655360);
    EXPECT_EQ(last.sourceX0, int64_t(3840) * 655360);
    EXPECT_EQ(last.sourceRect.left, 38400);
    EXPECT_EQ(last.sourceRect.right, 40000);
    // Mapping back to the view divides by ten and cuts: column 39990 becomes 3999, while rows 0
    // and 4 both become 0, so the result has no height.
    EXPECT_EQ(GH::PictureView::pictureRectToView(GRect(39990, 0, 40000, 4), last), GRect(3999, 0, 4000, 0));

    // At zoom 1 the large positions come from the offset: the third block starts at view column
    // 512, picture column 39512. A rectangle left of that block still maps correctly, 39100 -
    // 39000 = 100.
    RecordingRenderer rec1;
    job.zoom = 1.0;
    job.offsetX = 39000;
    job.targetRect = GRect(0, 0, 600, 1);
    view.render(job, rec1);
    const RenderBlock& b = rec1.blocks.back();
    EXPECT_EQ(b.sourceRect, GRect(39512, 0, 39600, 1));
    EXPECT_EQ(GH::PictureView::pictureRectToView(GRect(39100, 1, 39300, 3), b), GRect(100, 1, 300, 3));
}

TEST(PictureView, ScrollingMovesTheBackBufferAndFarScrollsCopyNothing)
{
    auto p = makePicture(4, 4, [](int, int) { return 0xFF000000u; });
    GH::PictureView& view = *GH::PictureView::of(p.get());
    EXPECT_TRUE(view.scrollBackBuffer(3, 3));  // no back buffer: nothing
    ASSERT_TRUE(view.setBackBufferSize(GSize(6, 4)));
    PixMapARGB32& back = *view.backBuffer();
    // Each pixel stores its own place, ten times the row plus the column, so a value read after a
    // scroll names the pixel it came from. Repainting before each case keeps the scrolls from
    // adding up.
    auto fresh = [&] { paint(back, [](int x, int y) { return uint32_t(y * 10 + x); }); };
    // Scrolling by 2, 1 brings pixel 3, 2 to 5, 3, hence 23. A distance of the full width or
    // height or more leaves no overlap, so the content stays and the call still returns true.
    struct Case {
        int dx, dy;
        GPoint probe;
        uint32_t value;
    } cases[] = {
        {2, 1, GPoint(2, 1), 0},     // content moved right and down
        {2, 1, GPoint(5, 3), 23},
        {2, 1, GPoint(0, 2), 20},    // the uncovered strip keeps its old content
        {-1, 0, GPoint(0, 2), 21},   // left
        {-1, 0, GPoint(5, 2), 25},
        {0, -3, GPoint(4, 0), 34},   // up
        {6, 0, GPoint(3, 2), 23},    // by the width: nothing
        {-7, 0, GPoint(3, 2), 23},
        {0, 4, GPoint(1, 3), 31},    // by the height: nothing
    };
    for (const Case& c : cases) {
        fresh();
        EXPECT_TRUE(view.scrollBackBuffer(c.dx, c.dy));
        EXPECT_EQ(back.argb()[c.probe.y * 6 + c.probe.x], c.value) << c.dx << "," << c.dy;
    }
}

TEST(PictureView, RequestsWithoutACanvasOutputNothing)
{
    plainConfig();
    auto p = makePicture(64, 40, [](int, int) { return 0xFF102030u; });
    GH::PictureView& view = *GH::PictureView::of(p.get());
    PixMapARGB32 target(GSize(64, 40));
    paint(target, [](int, int) { return kMarker; });
    RenderRequest r;
    r.picture = p.get();
    r.targetPixMap = &target;
    r.clipRect = GRect(0, 0, 64, 40);
    r.boxWidth = 64;
    r.boxHeight = 40;
    view.renderThumbnail(r);
    for (int i = 0; i < 64 * 40; ++i)
        ASSERT_EQ(target.argb()[i], kMarker) << i;

    // A 1 x 1 canvas is enough, since the pixels land in the target pixmap. Its presence is the
    // only difference between the two calls.
    Dib dib(1, 1);
    r.canvas = dib.canvas();
    view.renderThumbnail(r);
    EXPECT_EQ(rgb(target.argb()[5 * 64 + 7]), 0x102030u);
}

TEST(PictureView, ThumbnailZoomIsTheSmallerRatioAndOnlyComposedPixelsLeave)
{
    plainConfig();
    auto p = makePicture(640, 400, [](int, int) { return 0xFF405060u; });
    GH::PictureView& view = *GH::PictureView::of(p.get());
    PixMapARGB32 target(GSize(40, 24));
    Dib dib(1, 1);
    RenderRequest r;
    r.picture = p.get();
    r.canvas = dib.canvas();
    r.targetPixMap = &target;
    r.clipRect = GRect(0, 0, 40, 24);
    r.origin = GPoint(2, 1);
    r.boxWidth = 32;
    r.boxHeight = 20;
    paint(target, [](int, int) { return kMarker; });
    view.renderThumbnail(r);
    // 32 / 640 and 20 / 400 are both 0.05, so the picture fills the box. The expected step repeats
    // the floating-point division to get the same cut.
    EXPECT_EQ(view.lastWalk().step, int64_t(65536 / 0.05));
    EXPECT_EQ(view.lastWalk().pictureRect, GRect(0, 0, 32, 20));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inBox = x >= 2 && x < 34 && y >= 1 && y < 21;
            ASSERT_EQ(rgb(target.argb()[y * 40 + x]), inBox ? 0x405060u : rgb(kMarker)) << x << "," << y;
        }

    // A box wider than the picture's proportions: the picture covers 30 of
    // its 32 columns, and the rest stays the caller's.
    auto q = makePicture(641, 400, [](int, int) { return 0xFF405060u; });
    GH::PictureView& qview = *GH::PictureView::of(q.get());
    r.picture = q.get();
    // Now 32 / 641 is about 0.0499 and 19 / 400 is 0.0475. The height decides, and 641 * 0.0475 =
    // 30.4 is cut to 30 columns.
    r.boxHeight = 19;
    r.origin = GPoint(0, 0);
    // An earlier block leaves its pixels in the block buffer.
    qview.blockBuffer().fill(GColor(0, 255, 0, 255));
    paint(target, [](int, int) { return kMarker; });
    qview.renderThumbnail(r);
    // Only columns 0 to 29 are composed, so copying the whole box would carry the block buffer's
    // leftover colour into columns 30 and 31.
    EXPECT_EQ(qview.lastWalk().pictureRect.right, 30);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(rgb(target.argb()[y * 40 + x]), x < 30 ? 0x405060u : rgb(kMarker)) << x << "," << y;
}

TEST(PictureView, SelectionPassWithoutABackBufferComposesLikeAFrame)
{
    plainConfig();
    auto p = makePicture(50, 30, [](int x, int y) { return 0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(y * 8); });
    p->selectRectangleNoUndo(0, ClipRect(5, 5, 20, 15), 0);
    GH::PictureView& view = *GH::PictureView::of(p.get());
    Dib a(60, 40), b(60, 40);
    FrameRenderRequest r = frameRequest(*p, GSize(60, 40), 1.0, -3, -2);
    r.canvas = a.canvas();
    view.renderFrame(r);
    r.canvas = b.canvas();
    // No frame was drawn on this canvas, so the pass has to compose picture and outline itself
    // inside the clip and leave the marker outside it.
    r.clipRect = GRect(4, 4, 50, 30);
    view.renderSelection(r);
    const std::vector<uint32_t> frame = a.pixels(), selection = b.pixels();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool clipped = x >= 4 && x < 50 && y >= 4 && y < 30;
            ASSERT_EQ(rgb(selection[y * 60 + x]), clipped ? rgb(frame[y * 60 + x]) : rgb(kMarker)) << x << "," << y;
        }
    // The outline on the selection's left edge (picture column 5).
    EXPECT_TRUE(rgb(frame[9 * 60 + 8]) == 0xFFFFFFu || rgb(frame[9 * 60 + 8]) == 0) << std::hex << frame[9 * 60 + 8];
}

TEST(PictureView, ViewEffectsAreAListOfBorrowedPointers)
{
    auto p = makePicture(4, 4, [](int, int) { return 0xFF000000u; });
    GH::PictureView& view = *GH::PictureView::of(p.get());
    ViewEffect a, b;
    view.addViewEffect(&a);
    view.addViewEffect(&b);
    view.addViewEffect(&a);
    // The list now holds a, b, a, because adding twice keeps both entries. Removing takes out the
    // first match only, which leaves b before a.
    view.removeViewEffect(&a);
    ASSERT_EQ(view.viewEffects().size(), 2u);
    EXPECT_EQ(view.viewEffects()[0], &b);
    EXPECT_EQ(view.viewEffects()[1], &a);
    ViewEffect absent;
    view.removeViewEffect(&absent);
    EXPECT_EQ(view.viewEffects().size(), 2u);
    // The effects are locals destroyed before the picture, so they are taken out first and the
    // view keeps no pointers to dead objects.
    view.removeViewEffect(&a);
    view.removeViewEffect(&b);
    EXPECT_TRUE(view.viewEffects().empty());
}

// One block buffer reused: rendering many blocks takes no pixel memory.
TEST(PictureView, RenderingAllocatesNoPixelMemoryPerBlock)
{
    plainConfig();
    auto p = makePicture(900, 700, [](int x, int y) { return 0xFF000000u | uint32_t(x ^ y); });
    addObject(*p, GPoint(100, 100), 500, 400, 0x80FF8040u);
    p->selectRectangleNoUndo(0, ClipRect(50, 50, 800, 600), 0);
    GH::PictureView& view = *GH::PictureView::of(p.get());
    // The back buffer is pixel memory too, so it is made before the counters are read.
    ASSERT_TRUE(view.setBackBufferSize(GSize(1000, 800)));
    Dib dib(1000, 800);
    const MemSrv& mem = MemSrv::current();
    const uint32_t current = mem.currentBytes(), peak = mem.peakBytes();
    for (double zoom : {1.0, 0.33, 2.5}) {
        FrameRenderRequest r = frameRequest(*p, GSize(1000, 800), zoom, -20, -10);
        view.renderFrame(r);
        r.canvas = dib.canvas();
        view.renderFrame(r);
        view.renderSelection(r);
        EXPECT_GE(view.lastWalk().blocks, 16);
    }
    EXPECT_EQ(mem.currentBytes(), current);
    // The current count alone would miss a buffer taken and released within a call; the peak shows
    // one that rises above the earlier high.
    EXPECT_EQ(mem.peakBytes(), peak);
}

}  // namespace
