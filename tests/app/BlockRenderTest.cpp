#include "BlockRenderers.h"

#include <gtest/gtest.h>

#include <random>

#include "DisplayGamma.h"
#include "MonitorGamma.h"
#include "OverlayObject.h"
#include "PictureKinds.h"
#include "Selection.h"
#include "ViewTestSupport.h"

using namespace viewtest;

namespace {

class BlockRender : public ::testing::Test {
protected:
    void SetUp() override { plainConfig(); }
    void TearDown() override
    {
        plainConfig();
        GH::buildMonitorGammaTables();
    }

    // Pictures made in a test, not only those of makePicture, own a view.
    const viewtest::ScopedPictureViews views;

    // The back buffer after a pass without a canvas (no outline, no
    // overlays), as pixels 0x00RRGGBB.
    static std::vector<uint32_t> backPass(GH::Picture& p, const GSize& client, double zoom, int sx = 0, int sy = 0)
    {
        GH::PictureView& view = *GH::PictureView::of(&p);
        EXPECT_TRUE(view.setBackBufferSize(client));
        view.renderFrame(frameRequest(p, client, zoom, sx, sy));
        std::vector<uint32_t> out;
        for (int i = 0; i < client.width * client.height; ++i)
            out.push_back(rgb(view.backBuffer()->argb()[i]));
        return out;
    }
};

uint32_t grey(uint32_t v)
{
    return v << 16 | v << 8 | v;
}

// Zoom 1 is the nearest path with step 65536: each view pixel is its own
// picture pixel; a smaller picture sits at the corner in the surround colour.
TEST_F(BlockRender, ZoomOneShowsEveryPicturePixelOnce)
{
    auto p = makePicture(300, 20, [](int x, int y) { return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y); });
    const std::vector<uint32_t> v = backPass(*p, GSize(310, 25), 1.0);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 310; ++x)
            ASSERT_EQ(v[y * 310 + x], x < 300 && y < 20 ? uint32_t(x & 0xFF) << 8 | (x >> 8) << 16 | uint32_t(y)
                                                          : 0x777777u)
                << x << "," << y;
}

// The box filter's weights: 4 x 4 plain averages at 0.25 with the fifth
// weight 0, the clamped last background column, and 5 x 5 of the 8 x 8
// footprint at 0.125.
TEST_F(BlockRender, BoxFilterWeighsItsFootprint)
{
    // One channel varies by column, another by row, so each average shows
    // which columns and rows contributed.
    auto p = makePicture(20, 16, [](int x, int y) { return 0xFF000000u | uint32_t(x * 10) << 16 | uint32_t(y * 10); });
    struct Case {
        double zoom;
        int vx, vy;
        uint32_t red, blue;
    } cases[] = {
        {0.25, 0, 0, 15, 15},     // columns 0..3, rows 0..3
        {0.25, 1, 2, 55, 95},     // columns 4..7, rows 8..11
        // The last view column and row: the footprint clamped to the last
        // source index, whose weight (the fifth one) is 0: three contribute.
        {0.25, 4, 3, 170, 130},
        {0.125, 0, 0, 20, 20},    // columns and rows 0..4 of 0..7
        {0.125, 1, 1, 100, 100},  // 8..12
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> v = backPass(*p, GSize(8, 8), c.zoom);
        const uint32_t px = v[c.vy * 8 + c.vx];
        EXPECT_EQ(px >> 16, c.red) << c.zoom << " " << c.vx << "," << c.vy;
        EXPECT_EQ(px & 0xFF, c.blue) << c.zoom << " " << c.vx << "," << c.vy;
    }
}

// Colours are averaged without alpha weights; a footprint without alpha
// leaves what lies below, and an object's rows outside it are skipped.
TEST_F(BlockRender, BoxFilterAveragesColoursApartFromAlpha)
{
    auto p = makePicture(8, 8, [](int, int) { return 0xFF000000u; });
    GH::Layer* o = addObject(*p, GPoint(0, 0), 4, 8, 0);
    // A transparent red column, an opaque blue one, then nothing.
    paint(*o->image(), [](int x, int) { return x == 0 ? 0x00FF0000u : x == 1 ? 0xFF0000FFu : 0u; });
    const std::vector<uint32_t> v = backPass(*p, GSize(2, 2), 0.5);
    // Columns 0..1: red and blue count alike, alpha is their average.
    EXPECT_EQ(v[0], mixColors(0xFF000000u, 0x7F7F007Fu, mixop::Normal, 0));
    // Columns 2..3: alpha sum 0, the background stays black.
    EXPECT_EQ(v[1], 0u);
}

// One axis of the box filter as its definition reads: the first source
// index, the count beyond it (0: not drawn) and the weights in 1/256.
struct Footprint {
    int64_t first = 0, count = 0;
    uint32_t weight[6] = {};
};

Footprint footprint(int64_t f, int64_t step, int64_t length)
{
    Footprint s;
    const int64_t x0 = std::max<int64_t>(f >> 16, 0);
    const int64_t x1 = std::min(std::min<int64_t>((f + step) >> 16, length - 1), x0 + 5);
    if (x1 <= x0)
        return s;
    s.first = x0;
    s.count = x1 - x0;
    s.weight[0] = uint32_t(65536 - (f & 0xFFFF)) >> 8;
    for (int k = 1; k < s.count; ++k)
        s.weight[k] = 256;
    s.weight[s.count] = uint32_t((f + step) & 0xFFFF) >> 8;
    return s;
}

// A window's picture below zoom 1, one view pixel at a time: surround,
// checkerboard, then each visible layer's footprint sums, quotients and
// mixColors.
std::vector<uint32_t> boxReference(GH::Picture& p, int W, int H, double zoom, int sx, int sy)
{
    const int64_t step = int64_t(65536 / zoom);
    const int64_t ox16 = int64_t(sx * 65536.0 / zoom), oy16 = int64_t(sy * 65536.0 / zoom);
    const int right = int(p.width() * zoom - sx), bottom = int(p.height() * zoom - sy);
    std::vector<uint32_t> out;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (x < -sx || y < -sy || x >= right || y >= bottom) {
                out.push_back(0x777777u);
                continue;
            }
            uint32_t px = ((x + sx) ^ (y + sy)) >> 3 & 1 ? 0xFFFFFFFFu : 0xFFD0D0D0u;
            for (int i = 0; i < p.layerCount(); ++i) {
                const GH::Layer& l = *p.layer(i);
                if (!l.isVisible())
                    continue;
                const GRect L = l.rect();
                const int64_t lw = L.right - L.left;
                const Footprint fx = footprint(x * step + ox16 - int64_t(L.left) * 65536, step, lw);
                const Footprint fy = footprint(y * step + oy16 - int64_t(L.top) * 65536, step, L.bottom - L.top);
                if (fx.count == 0 || fy.count == 0)
                    continue;
                uint32_t sum[4] = {}, wx = 0, wy = 0;
                for (int k = 0; k <= fx.count; ++k)
                    wx += fx.weight[k];
                for (int r = 0; r <= fy.count; ++r) {
                    wy += fy.weight[r];
                    for (int k = 0; k <= fx.count; ++k) {
                        const uint32_t v = l.image()->argb()[(fy.first + r) * lw + fx.first + k];
                        for (int c = 0; c < 4; ++c)
                            sum[c] += fy.weight[r] * fx.weight[k] * (v >> (8 * c) & 0xFF);
                    }
                }
                if (sum[3] == 0)
                    continue;
                uint32_t colour = 0;
                for (int c = 0; c < 4; ++c)
                    colour |= sum[c] / (wx * wy) << (8 * c);
                px = mixColors(px, colour, l.mixOp(), l.transparency());
            }
            out.push_back(rgb(px));
        }
    return out;
}

// The box filter's row passes against the per-pixel definition, on random
// layers with every kind of alpha reaching past the picture's edges, at zooms
// whose footprints touch (the column sums) and lie apart (each pixel its
// own), scrolled to negative, zero and inner positions.
TEST_F(BlockRender, BoxFilterEqualsItsPerPixelDefinition)
{
    std::mt19937 random(33);
    auto pixel = [&] {
        const uint32_t choice = random() % 4;
        const uint32_t a = choice == 0 ? 0u : choice == 1 ? 255u : choice == 2 ? 128u : random() >> 24;
        return (random() & 0xFFFFFFu) | a << 24;
    };
    auto p = makePicture(700, 530, [&](int, int) { return pixel(); });
    const struct {
        GPoint at;
        int w, h;
        MixOp op;
        int transparency;
    } objects[] = {
        {GPoint(-37, -21), 300, 200, mixop::Normal, 0},   {GPoint(420, 300), 320, 260, mixop::Multiply, 30},
        {GPoint(150, 90), 261, 333, mixop::Difference, 0}, {GPoint(50, 260), 401, 77, mixop::Normal, 40},
        {GPoint(333, 17), 97, 450, mixop::Lighter, 10},
    };
    for (const auto& o : objects) {
        GH::Layer* l = addObject(*p, o.at, o.w, o.h, 0);
        paint(*l->image(), [&](int, int) { return pixel(); });
        l->setMixOp(o.op);
        l->setTransparency(o.transparency);
    }
    const GSize client(300, 280);
    for (double zoom : {0.9, 0.5, 0.33, 0.25, 0.17, 0.1, 0.04})
        for (const GPoint scroll : {GPoint(-9, -14), GPoint(0, 0), GPoint(int(700 * zoom / 3), int(530 * zoom / 4))}) {
            const std::vector<uint32_t> got = backPass(*p, client, zoom, scroll.x, scroll.y);
            const std::vector<uint32_t> want = boxReference(*p, client.width, client.height, zoom, scroll.x, scroll.y);
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << "zoom " << zoom << " scroll " << scroll.x << "," << scroll.y << " at "
                                           << i % client.width << "," << i / client.width;
        }
}

TEST_F(BlockRender, ZoomTwentyGivesTheFirstPicturePixelTwentyOneColumns)
{
    auto p = makePicture(4, 2, [](int x, int) { return 0xFF000000u | uint32_t(x * 50); });
    const std::vector<uint32_t> v = backPass(*p, GSize(84, 1), 20.0);
    int width0 = 0;
    while (width0 < 84 && v[width0] == 0)
        ++width0;
    EXPECT_EQ(width0, 21);
    int width1 = 0;
    while (width0 + width1 < 84 && v[width0 + width1] == 50)
        ++width1;
    EXPECT_TRUE(width1 == 20 || width1 == 21) << width1;
}

// Cells of 8 view pixels in windows and 4 in thumbnails, grey first at the
// picture's corner wherever the picture is scrolled to.
TEST_F(BlockRender, CheckerboardCellsAnchorOnThePicture)
{
    auto p = makePicture(40, 40, [](int, int) { return 0x00000000u; });
    const std::vector<uint32_t> v = backPass(*p, GSize(30, 30), 1.0, -5, -3);
    for (int y = 3; y < 30; ++y)
        for (int x = 5; x < 30; ++x) {
            const int cell = ((x - 5) ^ (y - 3)) >> 3 & 1;
            ASSERT_EQ(v[y * 30 + x], grey(cell ? 255 : 208)) << x << "," << y;
        }
    EXPECT_EQ(v[0], 0x777777u);

    GH::PictureView& view = *GH::PictureView::of(p.get());
    PixMapARGB32 target(GSize(20, 20));
    Dib dib(1, 1);
    RenderRequest r;
    r.picture = p.get();
    r.canvas = dib.canvas();
    r.targetPixMap = &target;
    r.clipRect = GRect(0, 0, 20, 20);
    r.boxWidth = 20;
    r.boxHeight = 20;
    view.renderThumbnail(r);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(rgb(target.argb()[y * 20 + x]), grey(((x ^ y) >> 2 & 1) ? 255 : 208)) << x << "," << y;
}

// The outline: one view pixel wide on the outermost view pixels of the
// selected pixels, dashes of 4 that the phase moves, none while an object is
// active; a selection of one picture column at zoom 1 is outlined on it.
TEST_F(BlockRender, OutlineRunsAlongTheSelectionsEdges)
{
    auto p = makePicture(10, 10, [](int, int) { return 0xFF405060u; });
    p->selectRectangleNoUndo(0, ClipRect(2, 2, 4, 4), 0);  // 2 x 2 pixels
    GH::Layer* o = addObject(*p, GPoint(9, 9), 1, 1, 0xFF405060u);
    GH::PictureView& view = *GH::PictureView::of(p.get());
    auto outline = [&](double zoom, int phase, GSize client) {
        Dib dib(client.width, client.height);
        FrameRenderRequest r = frameRequest(*p, client, zoom);
        r.canvas = dib.canvas();
        r.outlinePhase = phase;
        view.renderFrame(r);
        std::vector<int> marks;  // 0 picture, 1 black, 2 white
        for (uint32_t px : dib.pixels())
            marks.push_back(rgb(px) == 0 ? 1 : rgb(px) == 0xFFFFFFu ? 2 : 0);
        return marks;
    };
    // Zoom 20: picture pixels 2..3 cover view columns 41 (or 40) to 80.
    const std::vector<int> z20 = outline(20.0, 0, GSize(100, 100));
    int first = -1, last = -1;
    for (int x = 0; x < 100; ++x)
        if (z20[60 * 100 + x]) {
            first = first < 0 ? x : first;
            last = x;
        }
    const int firstPixelWidth = 21;  // picture pixel 0 covers view columns 0..20
    EXPECT_EQ(first, firstPixelWidth + 20);
    EXPECT_EQ(last, 80);
    EXPECT_EQ(z20[60 * 100 + first + 1], 0);  // one view pixel wide
    int marked = 0;
    for (int x = first; x <= last; ++x)
        marked += z20[first * 100 + x] != 0;
    EXPECT_EQ(marked, last - first + 1);  // the top edge is drawn all along
    // The dashes: colour by bit 2 of (x + y - phase).
    for (int phase = 0; phase < 4; ++phase) {
        const std::vector<int> z = outline(20.0, phase, GSize(100, 100));
        for (int x = first; x <= last; ++x)
            ASSERT_EQ(z[first * 100 + x], ((x + first - phase) >> 2 & 1) ? 2 : 1) << phase << " " << x;
    }
    // One picture column at zoom 1: every pixel of it is outlined.
    p->selectRectangleNoUndo(0, ClipRect(5, 1, 6, 8), 0);
    const std::vector<int> z1 = outline(1.0, 0, GSize(10, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(z1[y * 10 + x] != 0, x == 5 && y >= 1 && y < 8) << x << "," << y;
    // A whole-picture selection runs along the border.
    p->selectRectangleNoUndo(0, ClipRect(0, 0, 10, 10), 0);
    const std::vector<int> all = outline(1.0, 0, GSize(12, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool border = x < 10 && y < 10 && (x == 0 || y == 0 || x == 9 || y == 9);
            ASSERT_EQ(all[y * 12 + x] != 0, border) << x << "," << y;
        }
    // An active object: no outline at all.
    ASSERT_TRUE(p->setActiveLayer(o->index()));
    for (int m : outline(1.0, 0, GSize(12, 12)))
        ASSERT_EQ(m, 0);
}

// The foreground of a DVD-layout background picture: only with the flag, and
// only for that kind.
TEST_F(BlockRender, ForegroundOnlyWithTheFlagOnTheBackgroundKind)
{
    auto source = makePicture(6, 4, [](int, int) { return 0xFF102030u; });
    auto second = makePicture(6, 4, [](int x, int) { return x < 3 ? 0xFFA0B0C0u : 0u; });
    GH::DVDLayoutBackgroundPicture dvd(*source, *second);
    ASSERT_EQ(dvd.kind(), 2);
    GH::PictureView& view = *GH::PictureView::of(&dvd);
    ASSERT_TRUE(view.setBackBufferSize(GSize(6, 4)));
    for (int flag = 0; flag < 2; ++flag) {
        FrameRenderRequest r = frameRequest(dvd, GSize(6, 4), 1.0);
        r.foregroundFlag = uint8_t(flag);
        view.renderFrame(r);
        EXPECT_EQ(rgb(view.backBuffer()->argb()[1]), flag ? 0xA0B0C0u : 0x102030u);
        EXPECT_EQ(rgb(view.backBuffer()->argb()[4]), 0x102030u);
    }
}

// Shapes are inverted, view effects run in place, monitor gamma passes the
// whole block (surround included) through the tables, and overlays draw
// last, over the outline, only onto the screen.
TEST_F(BlockRender, ShapesViewEffectsGammaAndOverlays)
{
    auto p = makePicture(20, 10, [](int, int) { return 0xFF204080u; });
    ShapeRectVector shapes;
    shapes.append(new ShapeRect(GPoint(1, 1), GSize(3, 2)));
    p->shapeRects().append(&shapes);

    class Darken : public ViewEffect {
    public:
        using ViewEffect::ViewEffect;
        bool applyToBlock(const GRect& part, PixMapARGB32& block) override
        {
            parts.push_back(part);
            for (int y = part.top; y < part.bottom; ++y)
                for (int x = part.left; x < part.right; ++x)
                    block.argb()[y * block.width() + x] = 0xFF000000u;
            return true;
        }
        std::vector<GRect> parts;
    } effect(GRect(10, 0, 12, 10)), outside(GRect(300, 300, 320, 320));

    class Fill : public OverlayObject {
    public:
        Fill() { setVisible(true); }
        GRect bounds() const override { return GRect(15, 5, 17, 6); }
        int draws = 0;

    protected:
        void draw(const RenderBlock& b) override
        {
            ++draws;
            b.blockBuffer->fillRect(bounds() - b.blockPos, GColor(1, 2, 3, 255));
        }
    } overlay;
    OverlayObjectVector list;
    list.append(&overlay);
    OverlayObjectVectors lists;
    lists.append(&list);

    GH::PictureView& view = *GH::PictureView::of(p.get());
    view.addViewEffect(&effect);
    view.addViewEffect(&outside);
    ASSERT_TRUE(view.setBackBufferSize(GSize(24, 10)));
    theConfig.gammaEnabled = true;
    theConfig.gammaRed = theConfig.gammaGreen = theConfig.gammaBlue = 2.2;
    GH::buildMonitorGammaTables();
    Dib dib(24, 10);
    FrameRenderRequest r = frameRequest(*p, GSize(24, 10), 1.0);
    r.canvas = dib.canvas();
    r.overlayLists = &lists;
    view.renderFrame(r);
    const uint8_t* t = GH::displayGammaTables;
    auto corrected = [&](uint32_t c) { return GH::gammaCorrect(c, t); };
    EXPECT_EQ(rgb(dib.at(0, 0)), corrected(0x204080u));
    EXPECT_EQ(rgb(dib.at(2, 2)), corrected(0xDFBF7Fu));  // inverted
    EXPECT_EQ(rgb(dib.at(4, 2)), corrected(0x204080u));
    EXPECT_EQ(rgb(dib.at(11, 4)), 0u);                   // darkened
    EXPECT_EQ(rgb(dib.at(22, 4)), corrected(0x777777u)); // the surround too
    EXPECT_EQ(rgb(dib.at(15, 5)), 0x010203u);
    EXPECT_EQ(rgb(view.backBuffer()->argb()[5 * 24 + 15]), corrected(0x204080u));  // no overlay in the back buffer
    EXPECT_EQ(overlay.draws, 1);
    EXPECT_EQ(overlay.lastBounds(), GRect(15, 5, 17, 6));
    EXPECT_EQ(effect.parts.size(), 1u);
    EXPECT_EQ(effect.parts[0], GRect(10, 0, 12, 10));
    EXPECT_TRUE(outside.parts.empty());
    view.removeViewEffect(&effect);
    view.removeViewEffect(&outside);
    p->shapeRects().clear();
}

// A thumbnail of one layer draws it even when hidden, over the checkerboard.
TEST_F(BlockRender, ThumbnailOfAHiddenLayerDrawsIt)
{
    auto p = makePicture(8, 8, [](int, int) { return 0xFF112233u; });
    GH::Layer* o = addObject(*p, GPoint(0, 0), 4, 8, 0xFFAABBCCu);
    o->setVisible(false);
    GH::PictureView& view = *GH::PictureView::of(p.get());
    PixMapARGB32 target(GSize(8, 8));
    Dib dib(1, 1);
    RenderRequest r;
    r.picture = p.get();
    r.canvas = dib.canvas();
    r.targetPixMap = &target;
    r.clipRect = GRect(0, 0, 8, 8);
    r.boxWidth = 8;
    r.boxHeight = 8;
    r.layerIndex = o->index();
    view.renderThumbnail(r);
    EXPECT_EQ(rgb(target.argb()[0]), 0xAABBCCu);
    EXPECT_EQ(rgb(target.argb()[6]), grey(((6 ^ 0) >> 2 & 1) ? 255 : 208));
    r.layerIndex = -1;
    view.renderThumbnail(r);
    EXPECT_EQ(rgb(target.argb()[0]), 0x112233u);
}

}  // namespace
