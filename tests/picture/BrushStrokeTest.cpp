/*
 * Checks the rectangle a brush stroke reports for its path, and the brush calls made to get it. A
 * test brush returns a box that is easy to work out by hand for each segment and logs one letter
 * per call. The table then compares both the joined box and the log, so a changed call order fails
 * even where the rectangle is right.
 */
#include "BrushStroke.h"

#include <gtest/gtest.h>

#include <string>

#include "EffectDoubles.h"

namespace {

// A square tip of radius 3 plus 1: the segment's extent grown by 4, and by
// the effect's margin. It logs its calls.
class BrushDouble : public doubles::BrushDouble {
public:
    void beginStroke() override { log += "B"; }
    void resetLastPoint() override { log += "R"; }
    ClipRect segmentBounds(const GPoint& from, const GPoint& to, const Effect* effect) override
    {
        log += "S";
        const int grow = 4 + (effect ? effect->margin() : 0);
        // Right and bottom are exclusive, hence the + 1 before growing. From (40, 40) to (43, 30)
        // the box is 40, 30, 44, 41, and growing by 4 gives 36, 26, 48, 45.
        return ClipRect(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                        std::max(from.y, to.y) + 1)
            .inflated(grow);
    }
    std::string log;
};

class MarginEffect : public doubles::EffectDouble {
public:
    int margin() const override { return 5; }
};

BrushStroke path(std::initializer_list<BrushStrokePoint> points)
{
    return BrushStroke(points);
}

}  // namespace

TEST(BrushStroke, Bounds)
{
    // The flag marks the first point of a stroke. Four points give three S calls, the middle one
    // for the jump from (20, 12) to (500, 300).
    const BrushStroke twoStrokes = path({{GPoint(10, 10), true},
                                         {GPoint(20, 12), false},
                                         {GPoint(500, 300), true},
                                         {GPoint(510, 305), false}});
    struct Case {
        const char* what;
        BrushStroke stroke;
        ClipRect want;
        const char* calls;
    } cases[] = {
        {"empty path", BrushStroke(), ClipRect(), ""},
        {"one point", path({{GPoint(40, 40), true}}), ClipRect(), "B"},
        {"one segment", path({{GPoint(40, 40), true}, {GPoint(43, 30), false}}), ClipRect(36, 26, 48, 45), "BS"},
        {"two strokes far apart, with the gap", twoStrokes, ClipRect(6, 6, 515, 310), "BSRSS"},
    };
    for (Case& c : cases) {
        BrushDouble brush;
        EXPECT_EQ(c.stroke.bounds(&brush, nullptr), c.want) << c.what;
        EXPECT_EQ(brush.log, c.calls) << c.what;
    }
    BrushDouble brush;
    MarginEffect effect;
    // Each segment's box grows by the margin of 5, so their union does too.
    EXPECT_EQ(twoStrokes.bounds(&brush, &effect), twoStrokes.bounds(&brush, nullptr).inflated(5));
}
