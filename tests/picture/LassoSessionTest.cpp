// The lasso session driven as the lasso tool drives it: the close test at
// three zooms, a free lasso of three clicks, the ways it is discarded,
// Backspace with an empty segment, the fallback to the free lasso, and a
// magnetic lasso around a disc.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "LassoDoubles.h"
#include "LassoSession.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "Selection.h"

namespace {

using namespace GH;

// Each test gets a new 80 by 80 picture with its default session open. Lasso sessions are created
// with new and handed to the picture, so no test deletes one; ending with 1 commits the outline,
// ending with 2 discards it.
class LassoSessionTest : public ::testing::Test {
protected:
    void SetUp() override { open(GSize(80, 80)); }
    // Also called from a test to swap in a picture of another size. The default session opened
    // here is the one whose undo list steps() reads.
    void open(const GSize& size)
    {
        picture.reset(new Picture(size));
        ASSERT_TRUE(picture->beginDefaultSession());
    }
    // A white disc of radius 25 about (40, 40) on black.
    void paintDisc()
    {
        PixMapARGB32& image = *picture->background()->image();
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                // The limit is inclusive: (65, 40) gives 25 * 25 = 625 and still belongs to the
                // disc. The points clicked in the magnetic tests sit exactly on this rim.
                const bool in = (x - 40) * (x - 40) + (y - 40) * (y - 40) <= 25 * 25;
                image.argb()[y * 80 + x] = in ? 0xFFFFFFFFu : 0xFF000000u;
            }
    }
    // The first press and release, as the tool starts a session.
    LassoToolModalSession* begin(const GPoint& p, bool magnetic)
    {
        auto* s = new LassoToolModalSession(&window, picture.get());
        s->liveWire().setInputQuery([] { return false; });
        EXPECT_TRUE(picture->beginModalSession(s));
        s->start(&tool, p, magnetic);
        s->fixSegment(p);
        return s;
    }
    // Asks the picture rather than the session pointer, because a session that has closed itself
    // may not be touched any more.
    bool running() const { return picture->findModalSession(kSessionLassoTool) != nullptr; }
    size_t steps() { return picture->sessions()[0]->undoList().size(); }

    // The tool and the window outlive the picture, which ends an open
    // session when it goes.
    doubles::LassoToolDouble tool;
    doubles::LassoWindowDouble window;
    std::unique_ptr<Picture> picture;
};

TEST_F(LassoSessionTest, ClickNearTheStartCloses)
{
    // The reach shrinks as the zoom grows: each n equals 10 / zoom + 1, for instance 10 / 0.5 + 1
    // = 21.
    const struct {
        double zoom;
        int n;
    } cases[] = {{1.0, 11}, {2.0, 6}, {0.5, 21}};
    for (const auto& c : cases) {
        // The reach is not symmetric: at zoom 1 an offset of -11 closes, while +11 and -12 do not.
        for (int dx : {-c.n, c.n, -(c.n + 1)}) {
            window.zoomFactor = c.zoom;
            LassoToolModalSession* s = begin(GPoint(40, 40), false);
            EXPECT_TRUE(window.captured);
            const bool closes = dx == -c.n;
            // A false return means that the click closed the lasso and ended its session. After a
            // click that misses, the session is still open and is discarded below, so the next
            // round can begin another.
            EXPECT_EQ(s->addPoint(GPoint(40 + dx, 40)), !closes) << c.zoom << " " << dx;
            EXPECT_EQ(running(), !closes) << c.zoom << " " << dx;
            if (running()) {
                ASSERT_TRUE(picture->endModalSession(2));
            }
            // Holds for both ways out, closing and discarding: the mouse capture is released and
            // the tool's drawn path is emptied.
            EXPECT_FALSE(window.captured);
            EXPECT_TRUE(tool.path.points.empty());
        }
    }
}

TEST_F(LassoSessionTest, FreeLassoOfThreeClicks)
{
    const GPoint clicks[] = {GPoint(60, 12), GPoint(66, 60), GPoint(20, 70)};
    LassoToolModalSession* s = begin(GPoint(10, 10), false);
    EXPECT_EQ(s->typeId(), kSessionLassoTool);
    EXPECT_STREQ(s->name().c_str(), "Lassomaske");
    EXPECT_TRUE(s->endQuestion().isEmpty());
    EXPECT_EQ(s->styleCode(), 2);
    // Mouse move, press and release in the tool's order. Every click lies far more than 11 pixels
    // from the start, so none of them closes the lasso.
    for (const GPoint& p : clicks) {
        s->moveTo(p, false);
        ASSERT_TRUE(s->addPoint(p));
        s->fixSegment(p);
    }
    // This move has no click after it. The position still becomes the last corner of the outline
    // when the session is committed, which is why (8, 50) appears in the expected polygon.
    s->moveTo(GPoint(8, 50), false);
    ASSERT_TRUE(picture->endModalSession(1));
    EXPECT_EQ(tool.forgotten, 1);
    // However many clicks were made, the whole lasso leaves a single undo step.
    ASSERT_EQ(steps(), 1u);
    EXPECT_STREQ(picture->sessions()[0]->undoList()[0]->name().c_str(), "Lassomaske");
    Selection expected(GSize(80, 80));
    GPolygon outline;
    for (const GPoint& p : {GPoint(10, 10), clicks[0], clicks[1], clicks[2], GPoint(8, 50)})
        outline.append(p);
    ASSERT_TRUE(expected.selectPolygon(0, outline));
    // Compares the mask byte by byte, one byte per pixel, with a selection built directly from the
    // five points.
    EXPECT_EQ(0, std::memcmp(picture->selection()->pixels(), expected.pixels(), 80 * 80));
}

TEST_F(LassoSessionTest, DiscardedByBackspaceSwitchOrEscape)
{
    const struct {
        const char* what;
        int event;
    } cases[] = {{"backspace after the first click", 0}, {"a switch of kind", 1}, {"escape", 2}};
    for (const auto& c : cases) {
        LassoToolModalSession* s = begin(GPoint(10, 10), false);
        bool on = true;
        if (c.event == 0)
            on = s->removeLastPoint();
        else if (c.event == 1)
            on = s->setMagnetic(true);
        else
            ASSERT_TRUE(picture->endModalSession(2));
        // Backspace and the switch must return false to say that the session is gone. Escape goes
        // through the picture and leaves the flag at its initial true, so it is exempt here.
        EXPECT_FALSE(on && c.event != 2) << c.what;
        EXPECT_FALSE(running()) << c.what;
        EXPECT_EQ(steps(), 0u) << c.what;
        EXPECT_FALSE(picture->hasSelection()) << c.what;
    }
}

TEST_F(LassoSessionTest, BackspaceDropsTheLastAnchor)
{
    LassoToolModalSession* s = begin(GPoint(10, 10), false);
    for (const GPoint& p : {GPoint(50, 10), GPoint(50, 50)}) {
        s->moveTo(p, false);
        s->addPoint(p);
        s->fixSegment(p);
    }
    s->moveTo(GPoint(20, 60), false);
    ASSERT_EQ(s->anchors().size(), 3u);
    ASSERT_TRUE(s->removeLastPoint());
    EXPECT_EQ(tool.path.points, GPolygon({GPoint(10, 10), GPoint(50, 10)}));
    // The open segment is drawn again from the anchor that is now last, (50, 10), to the last
    // mouse position and not to the dropped anchor.
    EXPECT_EQ(tool.segment.points, GPolygon({GPoint(50, 10), GPoint(20, 60)}));
    ASSERT_TRUE(picture->endModalSession(2));
}

// A magnetic click commits the traced segment and leaves the segment empty;
// Backspace then traces from the anchor before to the path's own end.
TEST_F(LassoSessionTest, MagneticBackspaceWithAnEmptySegment)
{
    paintDisc();
    LassoToolModalSession* s = begin(GPoint(40, 15), true);
    ASSERT_TRUE(s->isMagnetic());
    s->moveTo(GPoint(65, 40), false);
    ASSERT_TRUE(s->addPoint(GPoint(65, 40)));
    ASSERT_TRUE(tool.segment.points.empty());
    ASSERT_EQ(s->anchors().size(), 2u);
    // Read before Backspace shortens the path, since the new trace has to end at exactly this
    // point.
    const GPoint end = tool.path.points.back();
    ASSERT_TRUE(s->removeLastPoint());
    EXPECT_EQ(tool.path.points, GPolygon({GPoint(40, 15)}));
    ASSERT_FALSE(tool.segment.points.empty());
    EXPECT_EQ(tool.segment.points.front(), GPoint(40, 15));
    EXPECT_EQ(tool.segment.points.back(), end);
    ASSERT_TRUE(picture->endModalSession(2));
}

// Enter during the first magnetic drag, before any seed: nothing to trace,
// and the outline of the start alone selects nothing.
TEST_F(LassoSessionTest, EnterBeforeTheFirstSeed)
{
    paintDisc();
    // Built by hand, because begin() would also release the button through fixSegment(), and this
    // test needs the state before that.
    auto* s = new LassoToolModalSession(&window, picture.get());
    ASSERT_TRUE(picture->beginModalSession(s));
    s->start(&tool, GPoint(40, 15), true);
    s->moveTo(GPoint(50, 20), false);
    ASSERT_TRUE(picture->endModalSession(1));
    EXPECT_FALSE(picture->hasSelection());
}

TEST_F(LassoSessionTest, TooLargeForTheLiveWireRunsFree)
{
    // One pixel beyond the limit in width is enough, and a height of 1 keeps the picture small.
    open(GSize(LiveWire::kMaxSide + 1, 1));
    LassoToolModalSession* s = begin(GPoint(0, 0), true);
    EXPECT_FALSE(s->isMagnetic());
    // In the free lasso the open segment is a straight line; before any mouse move both its ends
    // are the start point.
    EXPECT_EQ(tool.segment.points, GPolygon({GPoint(0, 0), GPoint(0, 0)}));
    ASSERT_TRUE(picture->endModalSession(2));
}

TEST_F(LassoSessionTest, MagneticLassoAroundADisc)
{
    paintDisc();
    LassoToolModalSession* s = begin(GPoint(40, 15), true);
    for (const GPoint& p : {GPoint(65, 40), GPoint(40, 65), GPoint(15, 40)}) {
        s->moveTo(p, false);
        ASSERT_TRUE(s->addPoint(p));
        s->fixSegment(p);
    }
    // This point lies about 25.5 pixels from the centre, just off the rim, and guides the trace
    // along the last quarter back to the start.
    s->moveTo(GPoint(22, 22), false);
    ASSERT_TRUE(picture->endModalSession(1));
    int both = 0, either = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool disc = (x - 40) * (x - 40) + (y - 40) * (y - 40) <= 25 * 25;
            const bool selected = picture->selection()->pixels()[y * 80 + x] != 0;
            both += disc && selected;
            either += disc || selected;
        }
    // Overlap divided by union. Straight lines through the five points would cover about 1390 of
    // the disc's 1960 pixels, roughly 0.7, so 0.9 is reached only if the segments follow the edge.
    EXPECT_GE(double(both) / either, 0.9);
}

}  // namespace
