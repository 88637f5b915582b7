// The three sampling rules of the distortion effects on a 3 x 2 map whose
// bytes are in the test: interior and edge positions, the lean of a slightly
// negative position, and positions too far off to truncate (10^10, infinity,
// NaN), which give what the rule gives for neighbours outside.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FxSampling.h"

namespace {

// Blue, green, red, alpha of the six pixels, row by row.
const uint32_t kPixels[6] = {
    0x10203040u, 0x20406080u, 0x306090C0u,
    0x40800000u, 0x50A01020u, 0x60C02040u,
};

PixMapARGB32 map3x2()
{
    PixMapARGB32 map(GSize(3, 2));
    for (int i = 0; i < 6; ++i)
        map.argb()[i] = kPixels[i];
    return map;
}

// The byte at shift of the pixel (x, y).
int byteAt(int x, int y, int shift)
{
    return int((kPixels[y * 3 + x] >> shift) & 0xFF);
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FxSampling, NearestTruncatesTowardZero)
{
    struct Case {
        double sx, sy;
        bool inside;
        int xi, yi;
    };
    const Case cases[] = {
        {0.0, 0.0, true, 0, 0},     {2.99, 1.99, true, 2, 1}, {-0.7, -0.2, true, 0, 0},
        {-1.0, 0.0, false, 0, 0},   {3.0, 0.0, false, 0, 0},  {1.0, 2.0, false, 0, 0},
        {1e10, 0.0, false, 0, 0},   {0.0, -1e10, false, 0, 0}, {kInf, 0.0, false, 0, 0},
        {kNaN, 0.0, false, 0, 0},   {0.0, kNaN, false, 0, 0},
    };
    for (const Case& c : cases) {
        int xi = -9, yi = -9;
        EXPECT_EQ(fx::nearestSample(c.sx, c.sy, 3, 2, xi, yi), c.inside) << c.sx << "," << c.sy;
        if (c.inside) {
            EXPECT_EQ(xi, c.xi) << c.sx;
            EXPECT_EQ(yi, c.yi) << c.sy;
        }
    }
}

TEST(FxSampling, ClampedBilinearReplacesOutsideNeighboursByTheTargetsOwn)
{
    const PixMapARGB32 map = map3x2();
    struct Case {
        double sx, sy;
        int x, y;                  // the target pixel
        int x0, x1, y0, y1;        // the neighbours the rule must use
        double fx, fy;
    };
    const Case cases[] = {
        {0.25, 0.5, 2, 1, 0, 1, 0, 1, 0.25, 0.5},
        {1.0, 0.0, 0, 0, 1, 2, 0, 1, 0.0, 0.0},
        // trunc(-0.3) = 0 and the weight 0.7: the sample leans on column 1.
        {-0.3, 0.0, 2, 0, 0, 1, 0, 1, 0.7, 0.0},
        // x0 = -1 outside: the target's column 2 stands in.
        {-1.5, 0.5, 2, 0, 2, 0, 0, 1, 0.5, 0.5},
        // x1 = 3 outside; y1 = 2 outside, the target's row 0 stands in.
        {2.5, 1.25, 0, 0, 2, 0, 1, 0, 0.5, 0.25},
        // Far off or not a number: both neighbours are the target's own.
        {1e10, 0.5, 1, 1, 1, 1, 0, 1, 0.0, 0.5},
        {-kInf, kNaN, 2, 1, 2, 2, 1, 1, 0.0, 0.0},
        {0.5, -3e9, 0, 1, 0, 1, 1, 1, 0.5, 0.0},
    };
    for (const Case& c : cases) {
        uint32_t want = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const double top = byteAt(c.x0, c.y0, shift) + (byteAt(c.x1, c.y0, shift) - byteAt(c.x0, c.y0, shift)) * c.fx;
            const double bottom =
                byteAt(c.x0, c.y1, shift) + (byteAt(c.x1, c.y1, shift) - byteAt(c.x0, c.y1, shift)) * c.fx;
            want |= uint32_t(std::trunc(top + (bottom - top) * c.fy)) << shift;
        }
        EXPECT_EQ(fx::clampedBilinear(map, c.sx, c.sy, c.x, c.y), want) << c.sx << "," << c.sy;
    }
}

TEST(FxSampling, BackgroundBilinearOverFourBytesAndOne)
{
    const PixMapARGB32 map = map3x2();
    const uint32_t p = 0xFF112233u;
    // (0.5, 0.5): the four top-left pixels, half and half.
    uint32_t want = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double top = (byteAt(0, 0, shift) + byteAt(1, 0, shift)) * 0.5;
        const double bottom = (byteAt(0, 1, shift) + byteAt(1, 1, shift)) * 0.5;
        want |= uint32_t(std::trunc(top + (bottom - top) * 0.5)) << shift;
    }
    EXPECT_EQ(fx::backgroundBilinear(map, 0.5, 0.5, p), want);
    // (-0.25, 0): the neighbours are columns -1 (background) and 0, the
    // weight of column 0 is 0.75.
    want = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double bg = (p >> shift) & 0xFF;
        want |= uint32_t(std::trunc(bg + (byteAt(0, 0, shift) - bg) * 0.75)) << shift;
    }
    EXPECT_EQ(fx::backgroundBilinear(map, -0.25, 0.0, p), want);
    // A negative whole number leans fully on the next column: -1 takes
    // columns -2 and -1 with weight 1, all background.
    EXPECT_EQ(fx::backgroundBilinear(map, -1.0, 0.0, p), p);
    EXPECT_EQ(fx::backgroundBilinear(map, 3.0, 0.0, p), p);
    for (double far : {1e10, -1e10, 1.7e10, kInf, -kInf, kNaN}) {
        EXPECT_EQ(fx::backgroundBilinear(map, far, 0.5, p), p) << far;
        EXPECT_EQ(fx::backgroundBilinear(map, 0.5, far, p), p) << far;
        EXPECT_EQ(fx::backgroundBilinearByte(map, 2, far, far, 255), 255) << far;
    }
    // The one-channel form: each byte of the four-byte form, with its own
    // background byte.
    for (int byte = 0; byte < 4; ++byte) {
        const uint8_t bg = uint8_t(p >> (8 * byte));
        for (double sx : {0.5, 1.75, -0.25, 2.5})
            for (double sy : {0.0, 0.5, -0.5, 1.5})
                EXPECT_EQ(fx::backgroundBilinearByte(map, byte, sx, sy, bg),
                          uint8_t(fx::backgroundBilinear(map, sx, sy, p) >> (8 * byte)))
                    << byte << " at " << sx << "," << sy;
    }
}

TEST(FxSampling, RadialDirection)
{
    double r, ux, uy;
    fx::radialDirection(3, 4, 0, 0, r, ux, uy);
    EXPECT_DOUBLE_EQ(r, 5);
    EXPECT_DOUBLE_EQ(ux, 0.6);
    EXPECT_DOUBLE_EQ(uy, 0.8);
    fx::radialDirection(2.5, 1.5, 2.5, 1.5, r, ux, uy);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ux, 1);
    EXPECT_EQ(uy, 1);
}

}  // namespace
