// Free rotation at right angles, against the turn evaluated exactly: at whole
// multiples of 90 degrees every source point is a whole pixel, so each result
// pixel is one source pixel or the fill colour, never a neighbour's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "PixMapARGB32.h"
#include "PixTransform.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Pixel (x, y) holds 0xFF000000 | y << 12 | x, so a wrong source shows.
PixMapARGB32 numbered(int width, int height)
{
    PixMapARGB32 map(GSize(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map.argb()[y * width + x] = 0xFF000000u | uint32_t(y) << 12 | uint32_t(x);
    return map;
}

// The rotation's steps with the turn by quarters (0 to 3) in exact numbers:
// cos and sin are 0 and +-1, the corners and the centre are halves, so every
// double below is exact.
std::vector<uint32_t> exactTurn(const PixMapARGB32& src, int quarters, bool crop, const uint8_t fill[4],
                                GSize& outSize)
{
    const double c = (const double[]){1, 0, -1, 0}[quarters];
    const double s = (const double[]){0, 1, 0, -1}[quarters];
    const int w = src.width(), h = src.height();
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    P2D c1;
    for (const P2D k : {P2D(0, 0), P2D(w, 0), P2D(w, h), P2D(0, h)}) {
        const double dx = k.x - w / 2.0, dy = k.y - h / 2.0;
        const P2D t(c * dx - s * dy, s * dx + c * dy);
        if (k.x == 0 && k.y == 0)
            c1 = t;
        minX = std::min(minX, t.x);
        maxX = std::max(maxX, t.x);
        minY = std::min(minY, t.y);
        maxY = std::max(maxY, t.y);
    }
    P2D shift;
    if (crop) {
        shift = rotatedInnerSize(w, h, quarters * (kPi / 2));
        outSize = GSize(int(std::trunc(2 * shift.x)), int(std::trunc(2 * shift.y)));
    } else {
        shift = P2D(-std::trunc(minX), -std::trunc(minY));
        outSize = GSize(int(std::trunc(maxX) - std::trunc(minX)), int(std::trunc(maxY) - std::trunc(minY)));
    }
    outSize = GSize(std::max(outSize.width, 1), std::max(outSize.height, 1));
    c1 = c1 + shift;
    const bool soft = quarters % 2 != 0;
    std::vector<uint32_t> out;
    for (int y = 0; y < outSize.height; ++y) {
        for (int x = 0; x < outSize.width; ++x) {
            // The inverse turn of the destination point relative to c1.
            const double px = x - c1.x, py = y - c1.y;
            double sx = c * px + s * py;
            double sy = -s * px + c * py;
            if (soft) {
                sy = sy < 1 ? sy - 2 : sy > h - 2 ? sy + 1 : sy;
                sx = sx < 1 ? sx - 2 : sx > w - 2 ? sx + 1 : sx;
            }
            const int x0 = int(sx), y0 = int(sy);
            int x1 = x0 + 1, y1 = y0 + 1;
            if (!soft) {
                x1 = x1 == w ? w - 1 : x1;
                y1 = y1 == h ? h - 1 : y1;
            }
            const float wx = float(sx >= 0 ? 1 - (sx - x0) : x0 - sx);
            const float wy = float(sy >= 0 ? 1 - (sy - y0) : y0 - sy);
            auto sample = [&](int sxi, int syi, int b) {
                if (sxi < 0 || syi < 0 || sxi >= w || syi >= h)
                    return float(fill[b]);
                return float(src.pixels()[(int64_t(syi) * w + sxi) * 4 + b]);
            };
            uint32_t pixel = 0;
            for (int b = 0; b < 4; ++b) {
                const float top = (sample(x0, y0, b) - sample(x1, y0, b)) * wx + sample(x1, y0, b);
                const float bottom = (sample(x0, y1, b) - sample(x1, y1, b)) * wx + sample(x1, y1, b);
                pixel |= uint32_t(uint8_t(int32_t(bottom + (top - bottom) * wy))) << (8 * b);
            }
            out.push_back(pixel);
        }
    }
    return out;
}

TEST(PixRotate, RightAnglesAreExactForEverySmallSize)
{
    const GColor fillColour(0x11, 0x22, 0x33, 0x44);
    const uint8_t fill[4] = {0x33, 0x22, 0x11, 0x44};
    // Degrees as callers turn them into radians, and the quarters they mean.
    const struct {
        int degrees;
        int quarters;
    } angles[] = {{90, 1}, {180, 2}, {270, 3}, {360, 0}, {-90, 3}, {450, 1}, {-180, 2}, {720, 0}};
    for (int w = 1; w <= 12; ++w) {
        for (int h = 1; h <= 12; ++h) {
            for (const auto& a : angles) {
                for (bool crop : {false, true}) {
                    SCOPED_TRACE(testing::Message() << w << "x" << h << " " << a.degrees << " crop " << crop);
                    GSize size;
                    const PixMapARGB32 src = numbered(w, h);
                    const std::vector<uint32_t> expected = exactTurn(src, a.quarters, crop, fill, size);
                    for (double angle : {a.degrees * kPi / 180, (a.degrees / 90) * (kPi / 2)}) {
                        PixMapARGB32 map = numbered(w, h);
                        ASSERT_TRUE(map.rotate(crop, angle, 0, 100, fillColour));
                        ASSERT_EQ(map.size(), size);
                        ASSERT_EQ(std::vector<uint32_t>(map.argb(), map.argb() + int64_t(size.width) * size.height), expected);
                    }
                }
            }
        }
    }
}

TEST(PixRotate, FullTurnsWithCropGiveTheInputAndAThreeQuarterTurnPicksTheRightPixel)
{
    // The grey map (10 20 30) (40 50 60) (70 80 90).
    PixMapARGB32 grey(GSize(3, 3));
    for (int i = 0; i < 9; ++i)
        grey.argb()[i] = 0xFF000000u | uint32_t(10 * (i + 1)) * 0x010101u;
    for (double angle : {2 * kPi, 360 * kPi / 180, -2 * kPi}) {
        PixMapARGB32 map = numbered(3, 3);
        ASSERT_TRUE(map.assign(&grey));
        ASSERT_TRUE(map.rotate(true, angle, 0, 100, GColor()));
        EXPECT_EQ(std::vector<uint32_t>(map.argb(), map.argb() + 9),
                  std::vector<uint32_t>(grey.argb(), grey.argb() + 9));
    }
    PixMapARGB32 map = numbered(3, 3);
    ASSERT_TRUE(map.assign(&grey));
    ASSERT_TRUE(map.rotate(true, 270 * kPi / 180, 0, 100, GColor()));
    // Pixel (1, 2) is the source's middle: the soft edges pull the border
    // rows and columns toward the fill, but no pixel shows a neighbour.
    ASSERT_EQ(map.size(), GSize(3, 3));
    EXPECT_EQ(map.argb()[2 * 3 + 1] & 0xFF, 50u);
}

}  // namespace
