/*
 * Checks tools and the shapes they draw over a picture against a fake host, with no real window. A
 * ViewHost installs itself as the tool host, maps picture points to window points by zoom and
 * scroll, and collects the rectangles reported as invalid. Overlays take their bounds through that
 * host and draw into a Block, which keeps a copy of its first pixels to tell what was inverted.
 * Drawing works by inversion, so a second pass over the same pixels restores them. The host must
 * be in place before the overlays are used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BrushModel.h"
#include "Layer.h"
#include "OverlayObject.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "ToolHost.h"
#include "ToolModes.h"
#include "ViewRecords.h"

namespace {

int windowToken;
// The address of windowToken stands for a window; the pointer is just compared and passed on, as
// no frame object lies behind it.
TPicFrame* const kWindow = reinterpret_cast<TPicFrame*>(&windowToken);

// One window at a zoom and scroll position; what is invalidated is kept.
class ViewHost : public ToolHost {
public:
    explicit ViewHost(double zoom = 1.0, GPoint scroll = GPoint(0, 0)) : m_zoom(zoom), m_scroll(scroll)
    {
        // The former host is kept and put back by the destructor, so nested hosts must be
        // destroyed in reverse order, as locals of one test are.
        m_previous = setToolHost(this);
    }
    ~ViewHost() override { setToolHost(m_previous); }
    TPicFrame* activePictureFrame() override { return window ? kWindow : nullptr; }
    void brushChanged() override { ++brushChanges; }
    BrushSrv* brushSrv() override { return nullptr; }
    void invalidate(TPicFrame*, const GRect& r) override { invalid.push_back(r); }
    GPoint pictureToClient(TPicFrame*, const P2D& p) override
    {
        // Cuts toward zero. At zoom 4 the picture point (1, 1) lands on (4, 4); at zoom 0.25 the
        // points (1, 1) and (2, 2) give 0.25 and 0.5 and both land on (0, 0).
        return GPoint(int(std::trunc(p.x * m_zoom - m_scroll.x)), int(std::trunc(p.y * m_zoom - m_scroll.y)));
    }
    double zoom(TPicFrame*) override { return m_zoom; }
    GH::Picture* picture(TPicFrame*) override { return shown; }
    void showStatus(const GString& text) override { status = text; }
    ToolMode* currentTool() override { return tool; }

    bool window = true;
    std::vector<GRect> invalid;
    GH::Picture* shown = nullptr;
    ToolMode* tool = nullptr;
    GString status;
    int brushChanges = 0;

private:
    double m_zoom;
    GPoint m_scroll;
    ToolHost* m_previous;
};

// A brush tool holding a brush of a full square tip.
class TipTool : public PaintBrushToolMode {
public:
    // A tip of side × side bytes, all 255, with size equal to the stored tip size. The tool takes
    // over the new brush.
    explicit TipTool(int side)
    {
        GH::BrushParams p;
        p.pressure = 100;
        p.size = side;
        p.dots = 1;
        p.storedTipSize = side;
        const std::vector<uint8_t> tip(size_t(side * side), 255);
        setBrush(new GH::Brush(p, tip.data(), "t"));
    }
};

// A pixel buffer for overlays to draw into, with a copy of its first content. The render block
// points at the buffer beside it, so a Block must stay where it was made.
struct Block {
    explicit Block(int w, int h) : buffer(GSize(w, h))
    {
        block.blockBuffer = &buffer;
        for (int i = 0; i < w * h; ++i)
            buffer.argb()[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
        original.assign(buffer.argb(), buffer.argb() + w * h);
    }
    // All four bytes must be flipped, alpha too. A pixel inverted twice counts as not inverted.
    bool inverted(int x, int y) const
    {
        const int i = y * buffer.width() + x;
        return buffer.argb()[i] == ~original[size_t(i)];
    }
    // Counts pixels that differ from the start in whatever way, so a stray write that is no
    // inversion is found too.
    int invertedCount() const
    {
        int n = 0;
        for (int i = 0; i < buffer.width() * buffer.height(); ++i)
            n += buffer.argb()[i] != original[size_t(i)];
        return n;
    }
    PixMapARGB32 buffer;
    RenderBlock block;
    std::vector<uint32_t> original;
};

TEST(ToolMode, PositionTextSnapAndPick)
{
    EXPECT_EQ(ToolMode::positionText(GPoint(12, -3)), "  (12,-3)");
    ViewHost host(4.0);
    GH::Picture picture(GSize(10, 10));
    host.shown = &picture;
    ZoomToolMode tool;
    // Pixel 0 spans window 0..4: 3 right of its left edge the next corner
    // is nearer, 2 right is a tie and keeps the pixel.
    EXPECT_EQ(tool.snapToPixel(kWindow, GPoint(3, 3), GPoint(0, 0)), GPoint(1, 1));
    EXPECT_EQ(tool.snapToPixel(kWindow, GPoint(2, 2), GPoint(0, 0)), GPoint(0, 0));
    // Never outside the picture, also left of and above it.
    EXPECT_EQ(tool.snapToPixel(kWindow, GPoint(-9, -9), GPoint(-3, -3)), GPoint(0, 0));
    // Pixel 10 starts at window 40 and 43 is nearer to 44, which would give 11; the last pixel of
    // a picture 10 wide is 9.
    EXPECT_EQ(tool.snapToPixel(kWindow, GPoint(43, 43), GPoint(10, 10)), GPoint(9, 9));

    // Covers the pixels 2 to 4 in both directions, so (3, 3) hits its middle and (8, 8) misses it.
    auto* object = new GH::Object(GPoint(2, 2), GSize(3, 3), &picture);
    for (int i = 0; i < 9; ++i)
        object->image()->argb()[i] = 0xFF102030u;
    picture.insertLayer(object, -1);
    // The background is made active first, so that the index 1 found below can come from the pick
    // alone.
    picture.setActiveLayer(0);
    EXPECT_EQ(ToolMode::pickLayerAt(&picture, GPoint(3, 3)), object);
    EXPECT_EQ(picture.activeLayerIndex(), 1);
    // Nothing hit: the background becomes active.
    EXPECT_EQ(ToolMode::pickLayerAt(&picture, GPoint(8, 8)), nullptr);
    EXPECT_EQ(picture.activeLayerIndex(), 0);
}

TEST(ToolMode, PressStatusAndTheBrush)
{
    ViewHost host;
    TipTool tool(5);
    GH::Brush* own = tool.brush();
    tool.beginPress();
    EXPECT_TRUE(tool.pressed());
    EXPECT_TRUE(own->hasNoLastPoint());
    tool.endPress();
    EXPECT_FALSE(tool.pressed());
    tool.setSessionRunning();
    EXPECT_TRUE(tool.sessionRunning());
    tool.clearSessionRunning();
    EXPECT_FALSE(tool.sessionRunning());
    tool.showStatus("  (1,2)");
    EXPECT_EQ(host.status, "  (1,2)");
    // The tool's own brush handed back is kept, not deleted.
    const int changes = host.brushChanges;
    tool.setBrush(own);
    EXPECT_EQ(tool.brush(), own);
    EXPECT_EQ(host.brushChanges, changes);
    // Reads the brush once more: had setBrush deleted it, this would touch freed memory.
    EXPECT_EQ(own->tipSize(), 5);
    // The outline follows the brush; both overlays are listed.
    EXPECT_EQ(tool.outline()->brush(), own);
    // An assertion that ends the test, because the next lines index the list.
    ASSERT_EQ(tool.overlays().size(), 2u);
    EXPECT_EQ(tool.overlays()[0], tool.outline());
    EXPECT_EQ(tool.overlays()[1], tool.lineOverlay());
    EXPECT_EQ(tool.displayName(), "Malen");
    EXPECT_EQ(PaintPenToolMode().displayName(), "Buntstift");
    EXPECT_TRUE(tool.isReady());
    EXPECT_TRUE(tool.prepareEffectParams(nullptr));
    EXPECT_EQ(tool.notReadyHint(), "");
    EXPECT_EQ(PipetteToolMode().cursorIcon(), 5);
}

TEST(OverlayObject, CloneCrossLineAndUpdates)
{
    ViewHost host;
    Block b(100, 100);
    CloneSrcOvOb clone;
    clone.setPosition(P2D(50, 40));
    // The right and bottom edges are exclusive: 19 pixels each way, from 10 before the position to
    // 8 after it. The middle is therefore (49, 39), not (50, 40).
    EXPECT_EQ(clone.bounds(), GRect(40, 30, 59, 49));
    clone.drawAndRemember(b.block);
    // Row 39 and column 49 inverted; their crossing twice, so restored.
    for (int x = 40; x < 59; ++x)
        EXPECT_EQ(b.inverted(x, 39), x != 49) << x;
    for (int y = 30; y < 49; ++y)
        if (y != 39) {
            EXPECT_TRUE(b.inverted(49, y)) << y;
        }
    // Each arm has 19 pixels less the shared crossing.
    EXPECT_EQ(b.invertedCount(), 18 + 18);
    clone.drawAndRemember(b.block);
    EXPECT_EQ(b.invertedCount(), 0);

    // A line on one window pixel: empty bounds.
    ViewHost quarter(0.25);
    LineOvOb line;
    // Both ends fall on window pixel (0, 0) at this zoom.
    line.setLine(GPoint(1, 1), GPoint(2, 2));
    EXPECT_TRUE(line.bounds().isEmpty());

    // update: visible and unchanged with onlyIfChanged invalidates nothing;
    // an invisible one becomes visible and invalidates its bounds.
    ViewHost one;
    // The host made last answers, so this rectangle is measured at zoom 1 and its invalidations
    // arrive in one.invalid.
    RectOvOb rect;
    rect.setRect(GPoint(10, 10), GPoint(20, 20));
    // setRect has already invalidated by itself; without clearing, its entry would be taken for
    // one of update.
    one.invalid.clear();
    rect.update(true);
    EXPECT_TRUE(one.invalid.empty());
    rect.setVisible(false);
    one.invalid.clear();
    rect.update(true);
    ASSERT_EQ(one.invalid.size(), 1u);
    // One pixel outside the points on each side: 10 - 1 = 9, and 20 + 1 = 21 is the last pixel
    // inside, so the exclusive edge is 22.
    EXPECT_EQ(one.invalid[0], GRect(9, 9, 22, 22));
    EXPECT_TRUE(rect.isVisible());
    // Moved: the union of the old and the new bounds.
    one.invalid.clear();
    rect.setRect(GPoint(10, 10), GPoint(30, 15));
    ASSERT_EQ(one.invalid.size(), 1u);
    // The new bounds alone are (9, 9, 32, 17); the lower edge 22 comes from the old ones, which
    // must be redrawn to remove the former outline.
    EXPECT_EQ(one.invalid[0], GRect(9, 9, 32, 22));
    // No window: nothing invalidated, the bounds still followed.
    one.window = false;
    one.invalid.clear();
    rect.setRect(GPoint(0, 0), GPoint(5, 5));
    EXPECT_TRUE(one.invalid.empty());
    EXPECT_EQ(rect.lastBounds(), GRect(-1, -1, 7, 7));
}

TEST(OverlayObject, RectanglesDraggedBothWays)
{
    ViewHost host;
    // The outline runs from the first point less 1 to the second plus 2, in whichever direction.
    // Dragged back from 20 to 10 that is 19 and 12, a smaller frame, while the bounds stay the
    // same for both.
    struct Case {
        GPoint a, b;
        GRect outline;
    } cases[] = {{GPoint(10, 10), GPoint(20, 20), GRect(9, 9, 22, 22)},
                 {GPoint(20, 20), GPoint(10, 10), GRect(12, 12, 19, 19)}};
    for (const Case& c : cases) {
        Block b(40, 40);
        RectOvOb rect;
        rect.setRect(c.a, c.b);
        EXPECT_EQ(rect.bounds(), GRect(9, 9, 22, 22));
        rect.drawAndRemember(b.block);
        // Filled with the same pattern as b, so equal drawing gives equal pixels.
        Block ref(40, 40);
        ref.buffer.invertRectOutline(c.outline);
        EXPECT_TRUE(std::equal(ref.buffer.argb(), ref.buffer.argb() + 1600, b.buffer.argb()));
    }
    // The ellipse around its first point, mirrored.
    RectOvOb ellipse;
    ellipse.setEllipse(true);
    ellipse.setRect(GPoint(20, 20), GPoint(25, 28));
    // Mirroring (25, 28) at (20, 20) gives (15, 12); with the usual margin that is 15 - 1, 12 - 1,
    // 25 + 2 and 28 + 2.
    EXPECT_EQ(ellipse.bounds(), GRect(14, 11, 27, 30));
}

TEST(OverlayObject, BrushOutline)
{
    ViewHost host;
    // Tip size 1: a 3 × 3 square.
    TipTool small(1);
    // The outline takes its brush from the host's current tool, so this must be set before the
    // bounds are asked for.
    host.tool = &small;
    small.outline()->setPosition(P2D(10, 10));
    EXPECT_EQ(small.outline()->bounds(), GRect(9, 9, 12, 12));
    // A full mask: the ring of its border pixels.
    TipTool tool(6);
    host.tool = &tool;
    BrushOutlineOvOb* outline = tool.outline();
    outline->setPosition(P2D(20, 20));
    Block b(40, 40);
    outline->drawAndRemember(b.block);
    const int t = tool.brush()->tipSize();
    int ring = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ring += b.inverted(x, y);
    // A square of side t has 4t border pixels less the 4 corners counted twice: 20 for a side of
    // 6.
    EXPECT_EQ(ring, 4 * (t - 1)) << "side " << t;
    // Evaluated from left to right, a side of 6 gives 20 - 3 = 17, the top left corner of the
    // ring.
    EXPECT_TRUE(b.inverted(20 - t / 2 * 2 / 2, 20 - t / 2 * 2 / 2));
    // No current tool, or no brush: nothing.
    host.tool = nullptr;
    EXPECT_TRUE(outline->bounds().isEmpty());
    Block c(40, 40);
    outline->drawAndRemember(c.block);
    EXPECT_EQ(c.invertedCount(), 0);
}

TEST(OverlayObject, Polygons)
{
    ViewHost host;
    PolygonOvOb polygon;
    // Empty: the readers answer (0, 0) and the last point starts it.
    EXPECT_EQ(polygon.firstPoint(), GPoint(0, 0));
    EXPECT_EQ(polygon.lastPoint(), GPoint(0, 0));
    polygon.setLastPoint(GPoint(5, 6));
    EXPECT_EQ(polygon.pointCount(), 1);
    // One point: nothing drawn, empty bounds.
    EXPECT_TRUE(polygon.bounds().isEmpty());
    Block b(20, 20);
    polygon.drawAndRemember(b.block);
    EXPECT_EQ(b.invertedCount(), 0);
    // With (5, 6) already there, these make an open path of two segments.
    const GPoint more[] = {GPoint(10, 6), GPoint(10, 12)};
    polygon.addPoints(more, more + 2);
    EXPECT_EQ(polygon.bounds(), GRect(4, 5, 12, 14));
    polygon.drawAndRemember(b.block);
    Block ref(20, 20);
    ref.buffer.invertLine(GPoint(5, 6), GPoint(10, 6));
    // No third line leads back to the first point. The corner (10, 6) belongs to both calls, so
    // the reference treats it just as two separate segments do.
    ref.buffer.invertLine(GPoint(10, 6), GPoint(10, 12));
    EXPECT_TRUE(std::equal(ref.buffer.argb(), ref.buffer.argb() + 400, b.buffer.argb()));
    polygon.truncate(1);
    EXPECT_EQ(polygon.lastPoint(), GPoint(5, 6));
}

}  // namespace
