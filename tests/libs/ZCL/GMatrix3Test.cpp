/*
 * Checks a 3x3 projective matrix: determinant and inverse, mapping of points, order of products,
 * fitting a rectangle to a quad, and the stored record. Elements run row by row and a point is
 * multiplied as a column, so the right factor of a product acts first; map then divides by the
 * third coordinate, w. Computed results are mostly compared within a tolerance by the two
 * expectNear helpers. Exact equality is used where a matrix must stay untouched, where elements
 * must be true zeros, and for values that come back from a record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "GMatrix3.h"
#include "GStream.h"

namespace {

void expectNear(const GMatrix3& got, const GMatrix3& want, double tolerance)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(got.m[i], want.m[i], tolerance) << "m" << i;
}

// A tolerance of 0 asks for exact equality.
void expectNear(const P2D& got, const P2D& want, double tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST(GMatrix3, DeterminantAndInverse)
{
    const GMatrix3 cases[] = {
        GMatrix3(),
        GMatrix3(2, 0, 5, 0, 3, -7, 0, 0, 1),
        GMatrix3(1, 2, 3, 0, 1, 4, 5, 6, 0),
        GMatrix3(0.5, -1.25, 300, 0.75, 2, -40, 0.001, -0.002, 1.5),
    };
    // The inverse is multiplied in from both sides, and a point is sent out and back. The last two
    // cases have a bottom row other than 0, 0, 1, so their round trip also passes through the
    // division by w.
    for (const GMatrix3& m : cases) {
        GMatrix3 inv = m;
        ASSERT_TRUE(inv.invert());
        GMatrix3 product = m;
        product *= inv;
        expectNear(product, GMatrix3(), 1e-12);
        product = inv;
        product *= m;
        expectNear(product, GMatrix3(), 1e-12);
        const P2D p(13.5, -4.25);
        expectNear(inv.map(m.map(p)), p, 1e-9);
    }
    // By hand, along the first row: 1*(0 - 24) - 2*(0 - 20) + 3*(0 - 5) = -24 + 40 - 15 = 1.
    EXPECT_DOUBLE_EQ(GMatrix3(1, 2, 3, 0, 1, 4, 5, 6, 0).determinant(), 1.0);
    EXPECT_DOUBLE_EQ(GMatrix3(2, 0, 0, 0, 3, 0, 0, 0, 4).determinant(), 24.0);
}

TEST(GMatrix3, SingularInvertLeavesTheMatrix)
{
    // The second row is twice the first, and with such small integers the determinant comes out as
    // exactly 0.
    const GMatrix3 singular(1, 2, 3, 2, 4, 6, 7, 8, 9);
    ASSERT_EQ(singular.determinant(), 0.0);
    GMatrix3 m = singular;
    EXPECT_FALSE(m.invert());
    EXPECT_EQ(m, singular);
}

TEST(GMatrix3, MapDividesByOneWhereWIsZero)
{
    const GMatrix3 m(1, 0, 0, 0, 1, 0, 1, 0, -2);  // w = x - 2
    // At x = 2 w is 0, so the point comes back undivided; at x = 4 w is 2 and (4, 6) becomes (2,
    // 3).
    expectNear(m.map(P2D(2, 5)), P2D(2, 5), 0);
    expectNear(m.map(P2D(4, 6)), P2D(2, 3), 1e-15);
}

// translate, scale and rotate multiply from the left, operator*= from the right.
TEST(GMatrix3, MultiplicationOrder)
{
    // The bottom row is deliberately not 0, 0, 1: translating from the left then adds 7 times that
    // row to the first row and -3 times it to the second. Adding the offsets to the last column
    // alone would not match.
    const GMatrix3 base(0.5, -1.25, 3, 0.75, 2, -4, 0.1, -0.2, 1.5);
    const double a = 0.3;
    struct Case {
        // A plain function pointer accepts only lambdas that capture nothing, so the rotation
        // repeats 0.3 and can't use a.
        void (*apply)(GMatrix3&);
        GMatrix3 left;
    } cases[] = {
        {[](GMatrix3& m) { m.translate(7, -3); }, GMatrix3(1, 0, 7, 0, 1, -3, 0, 0, 1)},
        {[](GMatrix3& m) { m.scale(2, -0.5); }, GMatrix3(2, 0, 0, 0, -0.5, 0, 0, 0, 1)},
        {[](GMatrix3& m) { m.rotate(0.3); }, GMatrix3(std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        GMatrix3 got = base;
        c.apply(got);
        GMatrix3 want = c.left;
        // Gives left * base, since operator*= puts its argument on the right.
        want *= base;
        expectNear(got, want, 1e-14);
    }
    GMatrix3 right = base;
    right *= GMatrix3(1, 0, 7, 0, 1, -3, 0, 0, 1);
    // Here the translation acts first: (1, 1) moves to (8, -2), and base maps that point.
    expectNear(right.map(P2D(1, 1)), base.map(P2D(8, -2)), 1e-12);
}

TEST(GMatrix3, SetRectToQuadMapsTheCorners)
{
    // affine marks quads that are parallelograms. In the second case the top edge, (125, 15) - (5,
    // 5), and the bottom edge, (135, 85) - (15, 75), are both (120, 10).
    struct Case {
        ClipRect rect;
        P2D tl, tr, bl, br;
        bool affine;
    } cases[] = {
        {ClipRect(0, 0, 100, 50), {0, 0}, {100, 0}, {0, 50}, {100, 50}, true},
        {ClipRect(10, 20, 110, 70), {5, 5}, {125, 15}, {15, 75}, {135, 85}, true},
        {ClipRect(0, 0, 200, 100), {20, 10}, {180, 0}, {-5, 90}, {210, 120}, false},
        {ClipRect(-30, 40, 34, 88), {-10.5, 3.25}, {70, -8}, {-2, 44}, {55.5, 60}, false},
        {ClipRect(0, 0, 4000, 3000), {100, 200}, {3900, 50}, {0, 2990}, {4100, 3100}, false},
    };
    for (const Case& c : cases) {
        GMatrix3 m;
        m.setRectToQuad(c.rect, c.tl, c.tr, c.bl, c.br);
        expectNear(m.map(P2D(c.rect.left, c.rect.top)), c.tl, 1e-9);
        expectNear(m.map(P2D(c.rect.right, c.rect.top)), c.tr, 1e-9);
        expectNear(m.map(P2D(c.rect.right, c.rect.bottom)), c.br, 1e-9);
        expectNear(m.map(P2D(c.rect.left, c.rect.bottom)), c.bl, 1e-9);
        if (c.affine) {
            // Compared exactly: a tiny remainder would still make w vary over the picture.
            EXPECT_EQ(m.m[6], 0.0);
            EXPECT_EQ(m.m[7], 0.0);
        }
        GMatrix3 inv = m;
        ASSERT_TRUE(inv.invert());
        expectNear(inv.map(c.tr), P2D(c.rect.right, c.rect.top), 1e-9);
        expectNear(inv.map(c.bl), P2D(c.rect.left, c.rect.bottom), 1e-9);
    }
    GMatrix3 own;
    own.setRectToQuad(ClipRect(0, 0, 100, 50), {0, 0}, {100, 0}, {0, 50}, {100, 50});
    EXPECT_EQ(own, GMatrix3());
}

TEST(GMatrix3, SetRectToQuadOfAnEmptyRectangleIsNotScaled)
{
    GMatrix3 m;
    // Width and height are 0, so scaling by them would divide by zero. The unit square from (5, 5)
    // is mapped instead, which puts (6, 6) on the bottom right corner (2, 3).
    m.setRectToQuad(ClipRect(5, 5, 5, 5), {0, 0}, {2, 0}, {0, 3}, {2, 3});
    for (double v : m.m)
        EXPECT_TRUE(std::isfinite(v));
    expectNear(m.map(P2D(6, 6)), P2D(2, 3), 1e-12);
}

TEST(GMatrix3, Record)
{
    const GMatrix3 m(1, -2.5, 0, 0, 0, 0, 0, 0, 0.125);
    uint8_t block[72];
    GMemStream out(block, 72, GStream::AccessWrite);
    ASSERT_TRUE(m.write(out));
    // A round trip alone would accept a changed layout, so raw bytes are compared too: the first
    // two elements, and the last one at 8 * 8 = 64.
    const uint8_t head[16] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x04, 0xC0};
    const uint8_t tail[8] = {0, 0, 0, 0, 0, 0, 0xC0, 0x3F};
    EXPECT_EQ(std::memcmp(block, head, 16), 0);
    EXPECT_EQ(std::memcmp(block + 64, tail, 8), 0);
    GMatrix3 back(9, 9, 9, 9, 9, 9, 9, 9, 9);
    GMemStream in(block, 72, GStream::AccessRead);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back, m);
}

TEST(GMatrix3, RecordWithNaNOrInfinityIsRefused)
{
    const double bad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
    for (double value : bad) {
        // Bad values go in the first, middle and last place. With index 8 eight good numbers
        // precede the bad one, and m must still keep its old elements.
        for (int index : {0, 4, 8}) {
            GMatrix3 written(1, 2, 3, 4, 5, 6, 7, 8, 9);
            written.m[index] = value;
            uint8_t block[72];
            GMemStream out(block, 72, GStream::AccessWrite);
            ASSERT_TRUE(written.write(out));
            GMatrix3 m(9, 8, 7, 6, 5, 4, 3, 2, 1);
            GMemStream in(block, 72, GStream::AccessRead);
            EXPECT_FALSE(m.read(in)) << value << " at " << index;
            EXPECT_EQ(m, GMatrix3(9, 8, 7, 6, 5, 4, 3, 2, 1));
        }
    }
}

// Counts the read calls a record makes, over a memory block.
class CountingStream : public GMemStream {
public:
    using GMemStream::GMemStream;
    int read(void* buffer, int n) override
    {
        // Counted before the base class answers, so transfers that fail are included.
        ++reads;
        return GMemStream::read(buffer, n);
    }
    int write(const void* buffer, int n) override
    {
        ++writes;
        return GMemStream::write(buffer, n);
    }
    int reads = 0;
    int writes = 0;
};

TEST(GMatrix3, ShortRecordAttemptsAllNineTransfers)
{
    uint8_t block[72];
    GMemStream full(block, 72, GStream::AccessWrite);
    ASSERT_TRUE(GMatrix3(1, 2, 3, 4, 5, 6, 7, 8, 9).write(full));

    // 20 bytes hold two whole doubles and 4 bytes of a third. The third element keeps its 0, and
    // the reader still makes the remaining calls.
    CountingStream in(block, 20, GStream::AccessRead);
    GMatrix3 m(0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(m.read(in));
    EXPECT_EQ(in.reads, 9);
    EXPECT_EQ(m, GMatrix3(1, 2, 0, 0, 0, 0, 0, 0, 0)) << "only whole values are taken";

    // 30 bytes have room for three whole doubles, yet nine writes are attempted.
    uint8_t small[30];
    CountingStream out(small, 30, GStream::AccessWrite);
    EXPECT_FALSE(GMatrix3().write(out));
    EXPECT_EQ(out.writes, 9);
}

}  // namespace
