/*
 * Drives a four-corner image warp from input to pixels: corners go in, the validity flag, the
 * matrix and its inverse that result are checked, and small images are rendered through them.
 * Corners have to be set first, because the other checks read state that follows from them. The
 * serialized record serves two purposes: it pins the byte layout, and it builds an object whose
 * matrix and flag disagree with its corners. Most expected values are worked out by hand, so a
 * change of rounding, corner order or byte order fails a comparison.
 */
#include "Deformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "GStream.h"
#include "PixMapARGB32.h"
#include "TestStreams.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

Deformation rectDeformation(const ClipRect& r)
{
    Deformation d;
    d.setRect(r);
    return d;
}

// The unsigned product wraps modulo 2^32 and throws neighbouring indices far apart; the shift
// keeps its top 24 bits as colour and leaves the alpha byte to the OR. A render that samples one
// pixel off then differs visibly from the source.
PixMapARGB32 patterned(int w, int h)
{
    PixMapARGB32 m{GSize(w, h)};
    for (int i = 0; i < w * h; ++i)
        m.argb()[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    return m;
}

std::vector<uint8_t> recordOf(const Deformation& d)
{
    ByteSink sink;
    EXPECT_TRUE(d.write(sink));
    return sink.bytes;
}

}  // namespace

TEST(Deformation, SetRectGivesTheRectangleAndAnAffineMatrix)
{
    const Deformation d = rectDeformation(ClipRect(10, 20, 110, 70));
    EXPECT_EQ(d.width(), 100);
    EXPECT_EQ(d.height(), 50);
    // Corners run from the top left over the top right and bottom right to the bottom left. Right
    // and bottom are exclusive, hence the width 110 - 10 = 100.
    const P2D want[4] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.corner(i), want[i]) << i;
    EXPECT_TRUE(d.isValid());
    // These two entries are the perspective terms. With both at zero the divisor is the same for
    // every point, which makes the mapping affine.
    EXPECT_EQ(d.matrix().m[6], 0.0);
    EXPECT_EQ(d.matrix().m[7], 0.0);
    // The matrix takes source pixels, counted from (0, 0), to destination coordinates, so the
    // source origin lands on the rectangle's top left corner.
    EXPECT_EQ(d.matrix().map(P2D(0, 0)), P2D(10, 20));
    EXPECT_EQ(d.boundingRect(), ClipRect(10, 20, 110, 70));
}

TEST(Deformation, CornerIndicesWrap)
{
    Deformation d = rectDeformation(ClipRect(0, 0, 10, 10));
    EXPECT_EQ(d.corner(-1), d.corner(3));
    EXPECT_EQ(d.corner(5), d.corner(1));
    // Starting at 3, the second point wraps round to corner 0, and corners 1 and 2 keep their
    // values.
    d.setCorners(3, P2D(-1, 11), P2D(-2, -2));
    EXPECT_EQ(d.corner(3), P2D(-1, 11));
    EXPECT_EQ(d.corner(0), P2D(-2, -2));
    EXPECT_EQ(d.corner(1), P2D(10, 0));
    // Index -2 means corner 2, so the three points go to 2, 3 and 0. In C++ the remainder -2 % 4
    // is -2, so a plain modulo would not give this.
    d.setCorners(-2, P2D(12, 12), P2D(0, 10), P2D(0, 0));
    EXPECT_EQ(d.corner(2), P2D(12, 12));
    EXPECT_EQ(d.corner(3), P2D(0, 10));
    EXPECT_EQ(d.corner(0), P2D(0, 0));
    d.setCorner(7, P2D(1, 1));
    EXPECT_EQ(d.corner(3), P2D(1, 1));
}

TEST(Deformation, ValidityOfQuads)
{
    // A quad is valid when all four turns have the same sign, whichever it is. In the concave case
    // the edge products are 100 * 30 = 3000 at corner 1 but -70 * 70 + 30 * 30 = -4000 at corner
    // 2, so the sign flips. Three corners on a line give a product of 0, which is refused too.
    struct Case {
        const char* what;
        P2D c[4];
        bool valid;
    } cases[] = {
        {"convex perspective", {{0, 0}, {120, 10}, {100, 90}, {-10, 70}}, true},
        {"mirrored (other turning direction)", {{100, 0}, {0, 0}, {0, 50}, {100, 50}}, true},
        {"bow tie (corners 1 and 2 swapped)", {{0, 0}, {100, 50}, {100, 0}, {0, 50}}, false},
        {"zero-length edge (corner 2 on corner 1)", {{0, 0}, {100, 0}, {100, 0}, {0, 50}}, false},
        {"three corners on a line", {{0, 0}, {50, 0}, {100, 0}, {0, 50}}, false},
        {"concave", {{0, 0}, {100, 0}, {30, 30}, {0, 100}}, false},
    };
    for (const Case& c : cases) {
        Deformation d = rectDeformation(ClipRect(0, 0, 100, 50));
        // Saved because an invalid quad must leave both matrices as the last valid quad set them,
        // while the corners themselves do change.
        const GMatrix3 before = d.matrix(), beforeInv = d.inverse();
        d.setCorners(0, c.c[0], c.c[1], c.c[2], c.c[3]);
        EXPECT_EQ(d.isValid(), c.valid) << c.what;
        if (!c.valid) {
            EXPECT_EQ(d.matrix(), before) << c.what;
            EXPECT_EQ(d.inverse(), beforeInv) << c.what;
        } else {
            for (int i = 0; i < 4; ++i) {
                const P2D src[4] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
                const P2D p = d.matrix().map(src[i]);
                EXPECT_NEAR(p.x, c.c[i].x, 1e-9) << c.what;
                EXPECT_NEAR(p.y, c.c[i].y, 1e-9) << c.what;
            }
        }
    }
    Deformation m = rectDeformation(ClipRect(0, 0, 100, 50));
    m.setCorner(1, P2D(130, -10));
    // Mirroring reflects about the middle of the corners' extent and keeps the corner numbers.
    // Here x runs from 0 to 130, so x becomes 130 - x; y runs from -10 to 50, so the vertical flip
    // gives 40 - y, and corner 0 ends at (130, 40).
    m.mirrorHorizontally();
    EXPECT_TRUE(m.isValid());
    EXPECT_EQ(m.corner(0), P2D(130, 0));
    EXPECT_EQ(m.corner(1), P2D(0, -10));
    m.mirrorVertically();
    EXPECT_EQ(m.corner(0), P2D(130, 40));
    EXPECT_EQ(m.corner(1), P2D(0, 50));
    EXPECT_EQ(m.corner(2), P2D(30, -10));
}

TEST(Deformation, InvalidQuadRendersTransparentBlack)
{
    Deformation d = rectDeformation(ClipRect(0, 0, 4, 4));
    d.setCorner(2, d.corner(1));
    ASSERT_FALSE(d.isValid());
    PixMapARGB32 src = patterned(4, 4);
    PixMapARGB32 dst{GSize(4, 4)};
    // A non-zero fill proves that render() writes the zeros itself and does not just leave the
    // bitmap alone.
    dst.fill(GColor(1, 2, 3, 4));
    d.render(dst, src, Deformation::Nearest);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dst.argb()[i], 0u);
    // A quality other than 0 and 1 writes nothing, valid or not.
    dst.fill(GColor(1, 2, 3, 4));
    d.render(dst, src, 2);
    EXPECT_EQ(dst.argb()[0], GColor(1, 2, 3, 4).getARGB());
}

TEST(Deformation, EqualityIgnoresMatricesAndTheFlag)
{
    Deformation a = rectDeformation(ClipRect(0, 0, 8, 8));
    std::vector<uint8_t> rec = recordOf(a);
    // Byte 224 is the validity flag and byte 80 the lowest byte of the first matrix entry.
    // Flipping one bit there alters the number slightly and leaves the corners intact. Reading
    // takes both as stored instead of deriving them again.
    rec[224] = 0;
    rec[80] ^= 0x40;
    GMemStream in(rec.data(), int(rec.size()), GStream::AccessRead);
    Deformation b;
    ASSERT_TRUE(b.read(in));
    EXPECT_FALSE(b.isValid());
    EXPECT_NE(b.matrix(), a.matrix());
    EXPECT_TRUE(a == b);
    b.translate(P2D(0.5, 0));
    EXPECT_TRUE(a != b);
}

TEST(Deformation, RecordLayoutAndTruncation)
{
    Deformation d = rectDeformation(ClipRect(0, 0, 30, 20));
    d.setCorners(0, P2D(1.5, -2), P2D(33, 0), P2D(29, 25), P2D(-3, 21));
    const std::vector<uint8_t> rec = recordOf(d);
    // Two sizes, eight corner coordinates, two matrices of nine doubles and one flag byte: 16 + 64
    // + 72 + 72 + 1 = 225.
    ASSERT_EQ(rec.size(), 225u);
    // Assembles the double from the highest byte down, so the check demands little-endian records
    // whatever the host's own order is.
    auto dbl = [&](size_t off) {
        uint64_t bits = 0;
        for (int k = 7; k >= 0; --k)
            bits = bits << 8 | rec[off + k];
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    };
    EXPECT_EQ(dbl(0), 30);
    EXPECT_EQ(dbl(8), 20);
    EXPECT_EQ(dbl(16), 1.5);
    EXPECT_EQ(dbl(24), -2);
    EXPECT_EQ(dbl(64 + 8), 21);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(dbl(80 + 8 * i), d.matrix().m[i]);
        EXPECT_EQ(dbl(152 + 8 * i), d.inverse().m[i]);
    }
    EXPECT_EQ(rec[224], 1);

    // Every truncation fails and leaves the target as it was.
    const Deformation keep = rectDeformation(ClipRect(5, 5, 6, 6));
    for (size_t n = 0; n < rec.size(); ++n) {
        std::vector<uint8_t> part(rec.begin(), rec.begin() + long(n));
        UnsizedMemStream in(part.data(), int(part.size()), GStream::AccessRead);
        Deformation t = keep;
        EXPECT_FALSE(t.read(in)) << n;
        EXPECT_TRUE(t == keep) << n;
        EXPECT_EQ(t.matrix(), keep.matrix()) << n;
    }
    GMemStream in(const_cast<uint8_t*>(rec.data()), int(rec.size()), GStream::AccessRead);
    Deformation back;
    ASSERT_TRUE(back.read(in));
    // Comparing bytes covers the matrices and the flag as well, which operator== would ignore.
    EXPECT_EQ(recordOf(back), rec);
}

TEST(Deformation, BoundingRectTruncatesButSnapsRoundingErrors)
{
    Deformation d = rectDeformation(ClipRect(0, 0, 100, 100));
    d.setCorners(0, P2D(0.2, 0), P2D(99.7, 0), P2D(99.7, 100), P2D(0.2, 100));
    EXPECT_EQ(d.boundingRect(), ClipRect(0, 0, 99, 100));
    // Truncation goes towards zero, not down: -3.9 becomes -3 and -0.5 becomes 0.
    d.setCorners(0, P2D(-3.9, -0.5), P2D(50, -0.5), P2D(50, 20), P2D(-3.9, 20));
    EXPECT_EQ(d.boundingRect(), ClipRect(-3, 0, 50, 20));
    // A quarter turn leaves corners like 48.99999999999999 (cos(pi/2) is
    // not 0): without the snap the bounds lose a pixel.
    for (int w : {49, 99, 317}) {
        Deformation r = rectDeformation(ClipRect(0, 0, w, 30));
        // About (15, 15) a quarter turn takes (x, y) to (30 - y, x), so the w by 30 rectangle
        // becomes 30 by w. The second turn starts from corners that already carry rounding errors
        // and must still give whole bounds, from 30 - w to 30.
        r.rotate(kPi / 2, P2D(15, 15));
        EXPECT_EQ(r.boundingRect(), ClipRect(0, 0, 30, w)) << w;
        r.rotate(kPi / 2, P2D(15, 15));
        EXPECT_EQ(r.boundingRect(), ClipRect(30 - w, 0, 30, 30)) << w;
    }
}

TEST(Deformation, RotateTurnsClockwiseAndKeepsTheFlag)
{
    Deformation d = rectDeformation(ClipRect(0, 0, 10, 4));
    d.rotate(kPi / 2, P2D(0, 0));
    // (10, 0) turns onto (0, 10): clockwise with y pointing down.
    EXPECT_NEAR(d.corner(1).x, 0, 1e-12);
    EXPECT_NEAR(d.corner(1).y, 10, 1e-12);
    EXPECT_TRUE(d.isValid());
    // Going back through the inverse to the source corner (10, 4) shows that the matrices turned
    // together with the corners.
    const P2D back = d.inverse().map(d.corner(2));
    EXPECT_NEAR(back.x, 10, 1e-12);
    EXPECT_NEAR(back.y, 4, 1e-12);

    Deformation bad = rectDeformation(ClipRect(0, 0, 10, 4));
    bad.setCorner(2, bad.corner(1));
    ASSERT_FALSE(bad.isValid());
    // A turned degenerate quad is still degenerate, so rotating must not set the flag again.
    bad.rotate(0.3, P2D(5, 2));
    EXPECT_FALSE(bad.isValid());
}

TEST(Deformation, UndeformedRenderIsTheSourceInBothQualities)
{
    // 49 wide: the width whose 1/49 used to push the right edge just short.
    const PixMapARGB32 src = patterned(49, 30);
    for (uint8_t q : {uint8_t(Deformation::Nearest), uint8_t(Deformation::Bilinear)}) {
        const Deformation d = rectDeformation(ClipRect(src.size()));
        ASSERT_EQ(d.boundingRect(), ClipRect(0, 0, 49, 30));
        PixMapARGB32 dst{src.size()};
        d.render(dst, src, q);
        EXPECT_EQ(std::memcmp(dst.pixels(), src.pixels(), size_t(49 * 30 * 4)), 0) << int(q);
    }
}

TEST(Deformation, NearestRoundsTiesToEvenAndBilinearFadesTheBorder)
{
    // Enlarged twice: every other sample lies halfway between two pixels.
    PixMapARGB32 src{GSize(3, 1)};
    src.argb()[0] = 0xFF000010;
    src.argb()[1] = 0xFF000020;
    src.argb()[2] = 0xFF000030;
    Deformation d = rectDeformation(ClipRect(0, 0, 3, 1));
    // The source is stretched to twice its size, so destination column j reads source x = j / 2
    // and row 1 reads y = 0.5.
    d.setCorners(0, P2D(0, 0), P2D(6, 0), P2D(6, 2), P2D(0, 2));
    ASSERT_EQ(d.boundingRect(), ClipRect(0, 0, 6, 2));
    PixMapARGB32 dst{GSize(6, 2)};
    d.render(dst, src, Deformation::Nearest);
    // Source x = 0, .5, 1, 1.5, 2, 2.5 round to 0, 0, 1, 2, 2, 2 (2.5 -> 2).
    const uint32_t want[6] = {0xFF000010, 0xFF000010, 0xFF000020, 0xFF000030, 0xFF000030, 0xFF000030};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(dst.argb()[j], want[j]) << j;

    d.render(dst, src, Deformation::Bilinear);
    // x = 0.5: halfway between 0x10 and 0x20; x = 2.5 fades to the missing 0.
    EXPECT_EQ(dst.argb()[1], 0xFF000018u);
    // Half of 255 is 127.5, cut to 127. The colour fades along with the alpha: blue 0x30 halves to
    // 0x18.
    EXPECT_EQ(dst.pixels()[5 * 4 + 3], 127);
    EXPECT_EQ(dst.pixels()[5 * 4 + 0], 0x18);
    // Row 1 is y = 0.5: the opaque source fades to half alpha below.
    EXPECT_EQ(dst.pixels()[6 * 4 + 3], 127);
}

TEST(Deformation, FarOutsideQuadsRenderTransparentWithoutOverflow)
{
    const PixMapARGB32 src = patterned(8, 8);
    Deformation d = rectDeformation(ClipRect(0, 0, 8, 8));
    // A quad this small is still convex, so it counts as valid, and its inverse scales by 8 /
    // 1e-12. Half a pixel then maps to about 4e12, far beyond a 32-bit int, where a conversion
    // from double is undefined in C++.
    d.setCorners(0, P2D(0, 0), P2D(1e-12, 0), P2D(1e-12, 1e-12), P2D(0, 1e-12));
    ASSERT_TRUE(d.isValid());
    // Every destination point maps some 1e12 pixels away from the source.
    d.translate(P2D(0.5, 0.5));
    PixMapARGB32 dst{GSize(4, 4)};
    for (uint8_t q : {uint8_t(0), uint8_t(1)}) {
        d.render(dst, src, q);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(dst.argb()[i], 0u);
    }
}
