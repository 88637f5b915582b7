#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChannelKernels.h"
#include "GGeometry.h"
#include "PlatGlobalMemory.h"
#include "Selection.h"
#include "SelectionShapes.h"

namespace {

uint8_t at(const Selection& s, int x, int y)
{
    return s.pixels()[int64_t(y) * s.width() + x];
}

// The mask as rows of '#' (255), '.' (0) and '+' (anything else).
std::vector<std::string> picture(const Selection& s)
{
    std::vector<std::string> rows;
    for (int y = 0; y < s.height(); ++y) {
        std::string row;
        for (int x = 0; x < s.width(); ++x)
            row += at(s, x, y) == 255 ? '#' : at(s, x, y) == 0 ? '.' : '+';
        rows.push_back(row);
    }
    return rows;
}

TEST(SelectionShapes, HardRectangleInEachMode)
{
    Selection s(GSize(7, 5));
    ASSERT_TRUE(s.selectRectangle(kSelectReplace, ClipRect(2, 2, 5, 4), 0));
    EXPECT_EQ(s.bounds(), ClipRect(2, 2, 5, 4));
    EXPECT_EQ(picture(s), (std::vector<std::string>{".......", ".......", "..###..", "..###..", "......."}));

    s.selectRectangle(kSelectAdd, ClipRect(-3, 0, 1, 9), 0);
    EXPECT_EQ(s.bounds(), ClipRect(0, 0, 5, 5));
    s.selectRectangle(kSelectReplace, ClipRect(5, 5, 2, 2), 0);
    EXPECT_TRUE(s.isEmpty()) << "a reversed rectangle selects nothing";

    s.selectAll();
    s.selectRectangle(kSelectSubtract, ClipRect(2, 2, 5, 4), 0);
    EXPECT_EQ(picture(s), (std::vector<std::string>{"#######", "#######", "##...##", "##...##", "#######"}));
    EXPECT_EQ(s.bounds(), ClipRect(0, 0, 7, 5));
}

TEST(SelectionShapes, FeatheredRectangleIsTheBlurOfItsInclusiveHardShape)
{
    // Far from the borders the clamped shape of the feather and the zero
    // outside of the blur agree, so both must give the same bytes; the
    // feathered rectangle includes its right and bottom edges.
    for (int radius : {1, 3, 7}) {
        Selection feathered(GSize(48, 40));
        feathered.selectRectangle(kSelectReplace, ClipRect(15, 12, 30, 25), radius);
        Selection blurred(GSize(48, 40));
        blurred.fillRect(ClipRect(15, 12, 31, 26), 255);
        ASSERT_TRUE(blurChannel(blurred.pixels(), blurred.size(), 1, 0, radius, false));
        EXPECT_EQ(0, std::memcmp(feathered.pixels(), blurred.pixels(), 48 * 40)) << "radius " << radius;
        EXPECT_GE(at(feathered, 22, 18), 254);
        EXPECT_TRUE(feathered.bounds().contains(ClipRect(15, 12, 31, 26)));
        EXPECT_TRUE(ClipRect(15, 12, 31, 26).inflated(radius).contains(feathered.bounds()));
    }
}

TEST(SelectionShapes, FeatherTouchesOnlyItsWindow)
{
    // Subtracting a far-off feathered shape from a partial selection: only
    // the window (radius + 2 around the shape) is computed, and there the
    // shape's value is 0, so every byte stays.
    Selection s(GSize(40, 30));
    s.fill(100);
    s.recomputeBounds();
    s.selectRectangle(kSelectSubtract, ClipRect(10, 10, 20, 15), 3);
    EXPECT_EQ(at(s, 15, 12), 0);
    EXPECT_EQ(at(s, 10 - 6, 12), 100);
    EXPECT_EQ(at(s, 20 + 6, 12), 100);
    EXPECT_EQ(at(s, 15, 15 + 6), 100);
    // Adding saturates at 255.
    s.fill(200);
    s.selectRectangle(kSelectAdd, ClipRect(10, 10, 20, 15), 3);
    EXPECT_EQ(at(s, 15, 12), 255);
    EXPECT_EQ(at(s, 0, 0), 200);
}

TEST(SelectionShapes, EllipseIsADiscWhateverTheCornerOrder)
{
    for (const ClipRect& rect : {ClipRect(0, 0, 10, 10), ClipRect(10, 10, 0, 0), ClipRect(10, 0, 0, 10)}) {
        Selection s(GSize(12, 12));
        ASSERT_TRUE(s.selectEllipse(kSelectReplace, rect, 0));
        EXPECT_EQ(at(s, 5, 5), 255);
        EXPECT_EQ(at(s, 0, 0), 0);
        EXPECT_EQ(at(s, 9, 9), 0);
        EXPECT_EQ(at(s, 0, 5), 255);
        EXPECT_EQ(s.bounds(), ClipRect(0, 0, 10, 10));
    }
}

TEST(SelectionShapes, FlatEllipsesAndShortPolygonsLeaveFreshBounds)
{
    // Replace mode clears first; each early return must still recompute the
    // bounds, or the selection would report the cleared area as selected.
    struct Case {
        const char* name;
        bool (*run)(Selection&);
    };
    const Case cases[] = {
        {"zero-width ellipse", [](Selection& s) { return s.selectEllipse(kSelectReplace, ClipRect(3, 1, 3, 6), 0); }},
        {"zero-height ellipse", [](Selection& s) { return s.selectEllipse(kSelectReplace, ClipRect(1, 4, 7, 4), 2); }},
        {"empty polygon",
         [](Selection& s) {
             GPolygon p;
             return s.selectPolygon(kSelectReplace, p);
         }},
        {"one-point polygon",
         [](Selection& s) {
             GPolygon p{GPoint(3, 3)};
             const bool ok = s.selectPolygon(kSelectReplace, p);
             return ok && p.size() == 2 && p[1] == GPoint(3, 3);
         }},
    };
    for (const Case& c : cases) {
        Selection s(GSize(8, 8));
        s.selectAll();
        EXPECT_TRUE(c.run(s)) << c.name;
        EXPECT_TRUE(s.isEmpty()) << c.name;
        EXPECT_EQ(s.boundingRect(), ClipRect()) << c.name;
    }
}

TEST(SelectionShapes, PolygonTriangleIsClosedForTheCaller)
{
    Selection s(GSize(12, 11));
    GPolygon triangle{GPoint(0, 0), GPoint(10, 0), GPoint(0, 10)};
    ASSERT_TRUE(s.selectPolygon(kSelectReplace, triangle));
    ASSERT_EQ(triangle.size(), 4u);
    EXPECT_EQ(triangle[3], GPoint(0, 0));
    // Row y spans the half-open [0, 10 - y): the edge from (10, 0) to (0, 10)
    // moves one column a row.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(at(s, x, y), x < 10 - y ? 255 : 0) << x << "," << y;
    EXPECT_EQ(s.bounds(), ClipRect(0, 0, 10, 10));

    GPolygon cut{GPoint(0, 0), GPoint(4, 0), GPoint(4, 4), GPoint(0, 4)};
    s.selectPolygon(kSelectSubtract, cut);
    EXPECT_EQ(at(s, 3, 3), 0);
    EXPECT_EQ(at(s, 4, 3), 255);
}

TEST(SelectionShapes, PolygonLeavingOnTheLeftFillsFromColumnZero)
{
    // The left edge lies at x = -5: counted at column 0, the row spans 0..4;
    // were it never counted, the right edge alone would open a span to the
    // picture's right border.
    Selection s(GSize(10, 8));
    GPolygon p{GPoint(-5, 2), GPoint(5, 2), GPoint(5, 6), GPoint(-5, 6)};
    ASSERT_TRUE(s.selectPolygon(kSelectReplace, p));
    EXPECT_EQ(s.bounds(), ClipRect(0, 2, 5, 6));
    EXPECT_EQ(picture(s)[3], "#####.....");

    // A U whose left arm lies outside: its two edges cancel at column 0,
    // the right arm fills from its own edges.
    GPolygon u{GPoint(-9, 0), GPoint(-6, 0), GPoint(-6, 6), GPoint(2, 6),
               GPoint(2, 0),  GPoint(5, 0),  GPoint(5, 8),  GPoint(-9, 8)};
    s.selectPolygon(kSelectReplace, u);
    EXPECT_EQ(picture(s)[2], "..###.....");
    EXPECT_EQ(picture(s)[7], "#####.....");
}

TEST(SelectionShapes, PolygonWiderThanSixteenBits)
{
    // 16.16 positions of x = 40000 need more than 32 bits.
    Selection s(GSize(40000, 16));
    GPolygon p{GPoint(0, 0), GPoint(39999, 0), GPoint(39999, 16)};
    ASSERT_TRUE(s.selectPolygon(kSelectReplace, p));
    // The diagonal from (0, 0) to (39999, 16): x = y * 39999 * 65536 / 16 in
    // 16.16 steps, the span from there to the right edge at 39999.
    for (int y = 0; y < 16; ++y) {
        const int64_t slope = int64_t(39999) * 65536 / 16;
        const int64_t left = (slope * y) >> 16;
        const uint8_t* row = s.pixels() + int64_t(y) * 40000;
        EXPECT_EQ(row[left - (y ? 1 : 0)], y ? 0 : 255) << y;
        EXPECT_EQ(row[left], 255) << y;
        EXPECT_EQ(row[39998], 255) << y;
        EXPECT_EQ(row[39999], 0) << y;
    }
}

TEST(SelectionShapes, PolygonFailsWithoutItsTables)
{
    Selection s(GSize(6, 6));
    s.selectAll();
    GPolygon p{GPoint(0, 0), GPoint(5, 0), GPoint(0, 5)};
    {
        plat::ScopedGlobalAllocFailure failing;
        EXPECT_FALSE(s.selectPolygon(kSelectReplace, p));
    }
    EXPECT_TRUE(s.isEmpty()) << "replace mode had cleared before the tables were asked for";
    EXPECT_EQ(plat::globalMemoryBlockCount(), 0u);
}

TEST(SelectionShapes, KernelsWorkOnAStridedPlane)
{
    // A plane inside a wider buffer: nothing beyond its width is written.
    std::vector<uint8_t> buffer(16 * 6, 7);
    const MaskSpan plane{buffer.data(), 10, 6, 16};
    selshape::fillRectangle(plane, ClipRect(-2, -2, 20, 20), 255);
    GPolygon p{GPoint(-4, 0), GPoint(30, 0), GPoint(30, 6), GPoint(-4, 6), GPoint(-4, 0)};
    ASSERT_TRUE(selshape::fillPolygon(plane, p, 0));
    ASSERT_TRUE(selshape::featherEllipse(plane, ClipRect(0, 0, 10, 6), 2, kSelectAdd));
    for (int y = 0; y < 6; ++y)
        for (int x = 10; x < 16; ++x)
            EXPECT_EQ(buffer[std::size_t(y * 16 + x)], 7) << x << "," << y;
}

}  // namespace
