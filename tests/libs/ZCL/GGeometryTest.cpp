/*
 * Checks the integer rectangles, points and sizes, the polygon, and the floating-point points and
 * lines, together with the byte form of their stream records. The rectangle tests are tables of
 * operands and wanted results, with unnormalised and empty rectangles among them because these
 * take paths of their own. The record tests write into a memory block, compare or cut it, and read
 * it back. Integer results are compared exactly, computed floating-point ones mostly within a
 * small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "GGeometry.h"
#include "GStream.h"

// Found by argument lookup, so it lives beside ClipRect in the global namespace.
static std::ostream& operator<<(std::ostream& os, const ClipRect& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// One row for the union and intersection tables: a is the object called, b its argument. The order
// matters, since an empty a and an empty b can be treated differently.
struct RectOp {
    ClipRect a;
    ClipRect b;
    ClipRect want;
};

TEST(ClipRect, EmptyMeansZeroWidthOrHeightNotUnnormalised)
{
    struct Case {
        ClipRect r;
        bool empty;
    } cases[] = {
        {ClipRect(), true},
        {ClipRect(3, 4, 3, 9), true},
        {ClipRect(3, 4, 8, 4), true},
        {ClipRect(5, 5, 0, 0), false},
        {ClipRect(0, 5, 5, 0), false},
        {ClipRect(0, 0, 1, 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.r.isEmpty(), c.empty) << c.r;
    // Each axis is put in order by itself: here both are swapped, in the next line only top and
    // bottom.
    EXPECT_EQ(ClipRect(5, 5, 0, 0).normalized(), ClipRect(0, 0, 5, 5));
    EXPECT_EQ(ClipRect(0, 7, 5, 2).normalized(), ClipRect(0, 2, 5, 7));
    // The size is right minus left and bottom minus top, 0 - 5 on both axes, and is not made
    // positive.
    EXPECT_EQ(ClipRect(5, 5, 0, 0).size(), GSize(-5, -5));
}

TEST(ClipRect, United)
{
    // An empty operand is left out and the other comes back as it is, so the zero-width (40, 5,
    // 40, 50) does not stretch the result down to 50. Otherwise each axis takes the lesser low
    // edge and the greater high edge: (0, 0, 10, 10) with (5, -5, 30, 8) gives (0, -5, 30, 10).
    const RectOp cases[] = {
        {ClipRect(0, 0, 0, 0), ClipRect(10, 10, 20, 20), ClipRect(10, 10, 20, 20)},
        {ClipRect(10, 10, 20, 20), ClipRect(), ClipRect(10, 10, 20, 20)},
        {ClipRect(10, 10, 20, 20), ClipRect(40, 5, 40, 50), ClipRect(10, 10, 20, 20)},
        {ClipRect(0, 0, 10, 10), ClipRect(5, -5, 30, 8), ClipRect(0, -5, 30, 10)},
        // Unnormalised: the union's x axis has low 10 >= high 5, so it collapses.
        {ClipRect(20, 0, 5, 10), ClipRect(10, 0, 0, 10), ClipRect(0, 0, 0, 10)},
        {ClipRect(5, 5, 0, 0), ClipRect(1, 1, 2, 2), ClipRect(1, 1, 2, 2)},
    };
    for (const RectOp& c : cases) {
        EXPECT_EQ(c.a.united(c.b), c.want) << c.a << " + " << c.b;
        // A copy, so that the row stays unchanged for the failure message while unite works in
        // place.
        ClipRect in = c.a;
        in.unite(c.b);
        EXPECT_EQ(in, c.want) << c.a << " += " << c.b;
    }
}

TEST(ClipRect, Intersected)
{
    // Each axis takes the greater low edge and the lesser high edge, and an axis without overlap
    // becomes 0, 0 by itself. In the first row x runs from 10 to 10 and collapses, while y keeps 0
    // to 10. An empty argument clears both axes: (4, 4, 4, 9) gives all zero although its y range
    // overlaps.
    const RectOp cases[] = {
        {ClipRect(0, 0, 10, 10), ClipRect(10, 0, 20, 10), ClipRect(0, 0, 0, 10)},
        {ClipRect(0, 0, 10, 10), ClipRect(20, 20, 30, 30), ClipRect()},
        {ClipRect(0, 0, 10, 10), ClipRect(2, 3, 4, 5), ClipRect(2, 3, 4, 5)},
        {ClipRect(0, 0, 10, 10), ClipRect(5, -5, 30, 8), ClipRect(5, 0, 10, 8)},
        {ClipRect(0, 0, 10, 10), ClipRect(4, 4, 4, 9), ClipRect()},
        // This one empty, the other not: the overlap per axis still decides.
        {ClipRect(3, 3, 3, 3), ClipRect(0, 0, 10, 10), ClipRect()},
        // Unnormalised: low 10 > high 0 on x.
        {ClipRect(10, 0, 0, 10), ClipRect(0, 0, 10, 10), ClipRect(0, 0, 0, 10)},
    };
    for (const RectOp& c : cases)
        EXPECT_EQ(c.a.intersected(c.b), c.want) << c.a << " * " << c.b;
}

TEST(ClipRect, Contains)
{
    // Left and top belong to the rectangle, right and bottom do not: 9 is inside and 10 is
    // outside.
    const ClipRect r(0, 0, 10, 10);
    struct PointCase {
        GPoint p;
        bool in;
    } points[] = {{{0, 0}, true}, {{9, 9}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-1, 0}, false}};
    for (const PointCase& c : points)
        EXPECT_EQ(r.contains(c.p), c.in) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(r.contains(ClipRect(2, 2, 10, 10)));
    EXPECT_FALSE(r.contains(ClipRect(2, 2, 11, 10)));
    // The default rectangle passes because its intersection, all zero, equals the rectangle
    // itself; (4, 4, 4, 9) below also intersects to all zero but differs from that.
    EXPECT_TRUE(r.contains(ClipRect()));
    EXPECT_FALSE(r.contains(ClipRect(4, 4, 4, 9))) << "an empty other intersects to all zero";
}

TEST(ClipRect, ConstructorsMovesAndEdges)
{
    EXPECT_EQ(ClipRect(GPoint(2, 3), GSize(4, 5)), ClipRect(2, 3, 6, 8));
    EXPECT_EQ(ClipRect(GSize(4, 5)), ClipRect(0, 0, 4, 5));
    EXPECT_EQ(ClipRect(GPoint(2, 3)), ClipRect(2, 3, 2, 3));
    // Two corner points are taken in the order given, with no normalising.
    EXPECT_EQ(ClipRect(GPoint(9, 8), GPoint(1, 2)), ClipRect(9, 8, 1, 2));
    // Fractions are cut off toward zero, not rounded: -1.7 gives -1, 2.9 gives 2 and -0.2 gives 0.
    EXPECT_EQ(ClipRect(P2D(-1.7, 2.9), P2D(3.5, -0.2)), ClipRect(-1, 2, 3, 0));

    ClipRect r(1, 2, 3, 4);
    EXPECT_EQ(r + GPoint(10, 20), ClipRect(11, 22, 13, 24));
    EXPECT_EQ(r - GPoint(1, 2), ClipRect(0, 0, 2, 2));
    // The two lines above left r alone, so this still starts from (1, 2, 3, 4); the assigning form
    // returns the moved rectangle and also changes r.
    EXPECT_EQ(r += GPoint(1, 1), ClipRect(2, 3, 4, 5));
    EXPECT_EQ(r, ClipRect(2, 3, 4, 5));
    EXPECT_EQ(r -= GPoint(2, 3), ClipRect(0, 0, 2, 2));
    EXPECT_EQ(r.inflated(3), ClipRect(-3, -3, 5, 5));
    // A negative amount pulls each edge inward: (0, 0, 2, 2) shrinks to the single point (1, 1).
    r.inflate(-1);
    EXPECT_EQ(r, ClipRect(1, 1, 1, 1));
    r.setBottomRight(GPoint(7, 9));
    EXPECT_EQ(r, ClipRect(1, 1, 7, 9));
    // An edge is a rectangle of zero width or height, so it counts as empty in the sense of
    // isEmpty.
    EXPECT_EQ(r.leftEdge(), ClipRect(1, 1, 1, 9));
    EXPECT_EQ(r.topEdge(), ClipRect(1, 1, 7, 1));
    r.clear();
    EXPECT_EQ(r, ClipRect());
    GRect same = ClipRect(1, 2, 3, 4);
    EXPECT_EQ(same.size(), GSize(2, 2));
}

TEST(GPoint, ToString)
{
    EXPECT_STREQ(GPoint(-3, 17).toString().c_str(), "(-3, 17)");
    EXPECT_STREQ(GSize(640, 480).toString().c_str(), "(640, 480)");
}

TEST(GeometryRecords, ByteLayouts)
{
    // The records fill the block exactly: four of 8 bytes, then the rectangle and the P2D with 16
    // each.
    uint8_t block[64] = {};
    GMemStream s(block, sizeof block, GStream::AccessReadWrite);
    ASSERT_TRUE(GPoint(0x01020304, -2).writeBE(s));
    ASSERT_TRUE(GPoint(0x01020304, -2).writeLE(s));
    ASSERT_TRUE(GPoint(5, 6).write(s));
    ASSERT_TRUE(GSize(0x100, 1).writeBE(s));
    ASSERT_TRUE(ClipRect(1, -1, 0x7FFFFFFF, 0x10).writeBE(s));
    ASSERT_TRUE(P2D(1.0, -2.5).write(s));
    ASSERT_EQ(s.tell(), 64);
    // The native point and the two doubles are given low byte first, as a little-endian machine
    // stores them. The value -2 is FFFFFFFE in two's complement.
    const uint8_t want[64] = {
        0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFE,  // point BE
        0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF,  // point LE
        0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,  // point native
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01,  // size BE
        0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF,  // rect BE
        0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10,  //
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // 1.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0,  // -2.5
    };
    EXPECT_EQ(std::memcmp(block, want, 64), 0);

    // Nothing in the block marks where a record starts or what it is, so the reads must repeat the
    // order and byte order of the writes.
    ASSERT_TRUE(s.seek(0, GStream::OriginBegin));
    GPoint p;
    GSize z;
    ClipRect r;
    P2D d;
    ASSERT_TRUE(p.readBE(s));
    EXPECT_EQ(p, GPoint(0x01020304, -2));
    ASSERT_TRUE(p.readLE(s));
    EXPECT_EQ(p, GPoint(0x01020304, -2));
    ASSERT_TRUE(p.read(s));
    EXPECT_EQ(p, GPoint(5, 6));
    ASSERT_TRUE(z.readBE(s));
    EXPECT_EQ(z, GSize(0x100, 1));
    ASSERT_TRUE(r.readBE(s));
    EXPECT_EQ(r, ClipRect(1, -1, 0x7FFFFFFF, 0x10));
    ASSERT_TRUE(d.read(s));
    EXPECT_EQ(d, P2D(1.0, -2.5));
}

// A memory stream never reports failure, so a record cut short must be caught
// by its byte count: every record answers false for each length below its own.
TEST(GeometryRecords, TruncatedRecordsFail)
{
    // The lambdas capture nothing and so convert to plain function pointers, which lets one table
    // hold records of different types.
    struct Record {
        const char* name;
        int size;
        bool (*read)(GStream&);
        bool (*write)(GStream&);
    };
    const Record records[] = {
        {"GPoint::readBE", 8, [](GStream& s) { GPoint p; return p.readBE(s); },
         [](GStream& s) { return GPoint(1, 2).writeBE(s); }},
        {"GPoint::readLE", 8, [](GStream& s) { GPoint p; return p.readLE(s); },
         [](GStream& s) { return GPoint(1, 2).writeLE(s); }},
        {"GPoint::read", 8, [](GStream& s) { GPoint p; return p.read(s); },
         [](GStream& s) { return GPoint(1, 2).write(s); }},
        {"GSize::readBE", 8, [](GStream& s) { GSize z; return z.readBE(s); },
         [](GStream& s) { return GSize(1, 2).writeBE(s); }},
        {"ClipRect::readBE", 16, [](GStream& s) { ClipRect r; return r.readBE(s); },
         [](GStream& s) { return ClipRect(1, 2, 3, 4).writeBE(s); }},
        {"P2D::read", 16, [](GStream& s) { P2D d; return d.read(s); },
         [](GStream& s) { return P2D(1, 2).write(s); }},
    };
    for (const Record& rec : records) {
        for (int n = 0; n < rec.size; ++n) {
            // One byte more than the stream is told about, so the block is not empty even when n
            // is 0.
            std::vector<uint8_t> block(static_cast<size_t>(n) + 1, 0xAB);
            GMemStream in(block.data(), n, GStream::AccessRead);
            EXPECT_FALSE(rec.read(in)) << rec.name << " from " << n << " bytes";
            GMemStream out(block.data(), n, GStream::AccessWrite);
            EXPECT_FALSE(rec.write(out)) << rec.name << " write into " << n << " bytes";
        }
        // At full size the same functions must succeed, which shows that the failures above came
        // from the length alone.
        std::vector<uint8_t> block(static_cast<size_t>(rec.size));
        GMemStream out(block.data(), rec.size, GStream::AccessReadWrite);
        EXPECT_TRUE(rec.write(out)) << rec.name;
        ASSERT_TRUE(out.seek(0, GStream::OriginBegin));
        EXPECT_TRUE(rec.read(out)) << rec.name;
    }
}

TEST(ClipRect, ShortReadKeepsTheEdgesThatArrived)
{
    const uint8_t bytes[6] = {0, 0, 0, 7, 0, 0};
    GMemStream s(const_cast<uint8_t*>(bytes), 6, GStream::AccessRead);
    ClipRect r(1, 2, 3, 4);
    EXPECT_FALSE(r.readBE(s));
    // The first four bytes give left = 7; the two that remain are too few for top, so the other
    // edges keep 2, 3 and 4. After a false answer the rectangle may thus be a mix of old and new
    // edges.
    EXPECT_EQ(r, ClipRect(7, 2, 3, 4));
}

TEST(GPolygon, AppendInsertEraseAssign)
{
    GPolygon poly;
    poly.append(GPoint(0, 0));
    poly.append(GPoint(3, 0));
    const GPoint more[] = {GPoint(1, 1), GPoint(2, 2)};
    // The two points go in before index 1, which moves (3, 0) from index 1 to index 3.
    poly.insertRange(1, more, more + 2);
    ASSERT_EQ(poly.count(), 4);
    EXPECT_EQ(poly[1], GPoint(1, 1));
    EXPECT_EQ(poly[3], GPoint(3, 0));
    GPolygon copy;
    copy = poly;
    // The position equal to the size is valid and appends.
    copy.insertRange(copy.size(), poly.begin(), poly.begin() + 1);
    EXPECT_EQ(copy.count(), 5);
    EXPECT_EQ(copy[4], GPoint(0, 0));
    poly.eraseFrom(2);
    ASSERT_EQ(poly.count(), 2);
    EXPECT_EQ(poly[1], GPoint(1, 1));
    // Erasing from the index just past the last point is allowed and removes nothing; one further,
    // at 3, throws.
    poly.eraseFrom(2);
    EXPECT_EQ(poly.count(), 2);
    EXPECT_THROW(poly.eraseFrom(3), std::out_of_range);
    EXPECT_THROW(poly.insertRange(3, more, more + 1), std::out_of_range);
    EXPECT_EQ(copy.count(), 5) << "the copy is independent";
}

TEST(P2D, LengthRotationAndDirectionAngle)
{
    EXPECT_DOUBLE_EQ(P2D(3, 4).length(), 5.0);
    // A quarter turn takes (1, 0) to (0, -1), which is counter-clockwise where y grows downward.
    // The tolerance is needed because M_PI / 2 is not exact and its cosine is not quite 0.
    const P2D r = P2D(1, 0).rotated(M_PI / 2);
    EXPECT_NEAR(r.x, 0.0, 1e-15);
    EXPECT_NEAR(r.y, -1.0, 1e-15);
    // The angle is 0 toward negative y and grows by way of positive x. It stays positive, so (-5,
    // 0) gives 3 * M_PI / 2 and not -M_PI / 2, and coincident points give 0.
    struct Case {
        P2D to;
        double angle;
    } cases[] = {
        {P2D(0, -5), 0.0},        {P2D(5, 0), M_PI / 2},     {P2D(0, 5), M_PI},
        {P2D(-5, 0), 3 * M_PI / 2}, {P2D(0, 0), 0.0},        {P2D(-1, -1), 7 * M_PI / 4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(directionAngle(P2D(0, 0), c.to), c.angle, 1e-12) << c.to.x << "," << c.to.y;
    EXPECT_NEAR(directionAngle(P2D(10, 10), P2D(11, 10)), M_PI / 2, 1e-12);
}

TEST(GDLine, IntersectionAnswersZeroOrOneWhenParallel)
{
    // A value that no crossing below has, so a point left unwritten would show.
    P2D p(99, 99);
    // Mind the sense of the answer: 0 means that a crossing was found and 1 that the lines are
    // parallel.
    EXPECT_EQ(GDLine(0, 0, 10, 10).intersection(GDLine(0, 10, 10, 0), p), 0);
    EXPECT_NEAR(p.x, 5.0, 1e-12);
    EXPECT_NEAR(p.y, 5.0, 1e-12);
    // The lines are infinite: the crossing may lie beyond both segments.
    EXPECT_EQ(GDLine(0, 0, 1, 0).intersection(GDLine(5, 3, 5, 4), p), 0);
    EXPECT_NEAR(p.x, 5.0, 1e-12);
    EXPECT_NEAR(p.y, 0.0, 1e-12);
    p = P2D(99, 99);
    // The directions are (1, 1) and (2, 2), whose cross product 1 * 2 - 1 * 2 is 0.
    EXPECT_EQ(GDLine(0, 0, 1, 1).intersection(GDLine(0, 1, 2, 3), p), 1);
    EXPECT_EQ(p, P2D(99, 99)) << "nothing written when parallel";
}

TEST(GDLine, NormalDirectionFootAndDistance)
{
    const GDLine l(1, 1, 4, 5);
    // The line runs by (3, 4), and its normal (-4, 3) keeps the length 5; direction, in contrast,
    // is scaled to length 1.
    EXPECT_EQ(l.normal(), P2D(-4, 3));
    EXPECT_DOUBLE_EQ(l.length(), 5.0);
    EXPECT_NEAR(l.direction().x, 0.6, 1e-15);
    EXPECT_NEAR(l.direction().y, 0.8, 1e-15);
    const GDLine h(0, 2, 10, 2);
    const P2D foot = h.perpendicularFoot(P2D(3, 7));
    EXPECT_NEAR(foot.x, 3.0, 1e-12);
    EXPECT_NEAR(foot.y, 2.0, 1e-12);
    // The distance has no sign: y = -1 and y = 5 are both 3 away from this line.
    EXPECT_NEAR(h.distanceTo(P2D(3, -1)), 3.0, 1e-12);
    // The normal is added to a point on the line, so the distance must be the normal's own length.
    EXPECT_NEAR(l.distanceTo(P2D(1, 1) + P2D(-4, 3)), 5.0, 1e-12);
}

TEST(GDLine, CoincidentPointsGiveThatPoint)
{
    const GDLine dot(2, 3, 2, 3);
    // With length 0 there is nothing to divide by, so the direction is the zero vector and not a
    // NaN.
    EXPECT_EQ(dot.direction(), P2D(0, 0));
    EXPECT_EQ(dot.perpendicularFoot(P2D(5, 7)), P2D(2, 3));
    // The distance to the single point is taken instead: (5 - 2, 7 - 3) is (3, 4), of length 5.
    EXPECT_DOUBLE_EQ(dot.distanceTo(P2D(5, 7)), 5.0);
}

}  // namespace
