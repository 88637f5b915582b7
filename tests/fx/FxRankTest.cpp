// Rank filters, noise suppression and scatter: the edge cases that show
// their rules on pictures small enough to read.

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "FxMaximum.h"
#include "FxMedian.h"
#include "FxMinimum.h"
#include "FxNoiseSurp.h"
#include "FxNoiseSurpSel.h"
#include "FxRandomize.h"
#include "FxRemoveSpots.h"

namespace {

std::unique_ptr<PixMapARGB32> flat(int w, int h, uint32_t colour)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int i = 0; i < w * h; ++i)
        map->argb()[i] = colour;
    return map;
}

// One white pixel (alpha 0x80) in black.
std::unique_ptr<PixMapARGB32> speck(int w, int h, int x, int y, uint32_t ground, uint32_t dot)
{
    auto map = flat(w, h, 0x80000000u | ground);
    map->argb()[y * w + x] = 0x80000000u | dot;
    return map;
}

int count(const PixMapARGB32& map, uint32_t rgb)
{
    int n = 0;
    for (int i = 0; i < map.width() * map.height(); ++i)
        n += (map.argb()[i] & 0xFFFFFFu) == rgb;
    return n;
}

TEST(FxRank, SpeckGrownAndRemoved)
{
    auto src = speck(7, 7, 3, 3, 0, 0xFFFFFF);
    const ClipRect all(0, 0, 7, 7);
    FxMaximum grow;
    grow.radiusX = grow.radiusY = 1;
    auto out = flat(7, 7, 0);
    ASSERT_TRUE(grow.apply(all, *out, *src, nullptr));
    EXPECT_EQ(count(*out, 0xFFFFFF), 9);
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x)
            EXPECT_EQ(out->argb()[y * 7 + x] & 0xFFFFFFu, 0xFFFFFFu);
    // Alpha is never written.
    EXPECT_EQ(out->argb()[0] >> 24, 0u);

    FxMinimum shrink;
    shrink.radiusX = shrink.radiusY = 1;
    ASSERT_TRUE(shrink.apply(all, *out, *src, nullptr));
    EXPECT_EQ(count(*out, 0xFFFFFF), 0);

    // Both noise suppressions' isolated specks: white in black, black in white.
    FxNoiseSurp surp;
    for (auto [ground, dot] : {std::pair<uint32_t, uint32_t>{0, 0xFFFFFF}, {0xFFFFFF, 0}}) {
        auto in = speck(5, 5, 2, 2, ground, dot);
        auto result = flat(5, 5, 0);
        ASSERT_TRUE(surp.apply(ClipRect(0, 0, 5, 5), *result, *in, nullptr));
        EXPECT_EQ(result->argb()[12] & 0xFFFFFFu, ground);
    }
}

TEST(FxRank, MedianOrderStatistics)
{
    // Values 0..24 in a 5 x 5 picture: the middle gets the 12th smallest
    // (11), a corner's 3 x 3 window the 4th smallest of its nine.
    auto src = std::make_unique<PixMapARGB32>(GSize(5, 5));
    for (int i = 0; i < 25; ++i)
        src->argb()[i] = uint32_t(i * 10) * 0x010101u;
    auto out = flat(5, 5, 0);
    FxMedian median;
    ASSERT_TRUE(median.apply(ClipRect(0, 0, 5, 5), *out, *src, nullptr));
    EXPECT_EQ(out->argb()[12] & 0xFF, 110u);
    // Corner (0, 0): 0 10 20 / 50 60 70 / 100 110 120 -> 4th smallest 50.
    EXPECT_EQ(out->argb()[0] & 0xFF, 50u);
    // Right edge (4, 2) holds columns 2..4 only: 15 values, half 7, 7th smallest.
    // Columns 2..4 of rows 0..4: 2 3 4 7 8 9 12 13 14 17 18 19 22 23 24 (x10).
    EXPECT_EQ(out->argb()[2 * 5 + 4] & 0xFF, 120u);

    // Both radii 0: n / 2 is 0, every pixel black.
    median.radiusX = median.radiusY = 0;
    ASSERT_TRUE(median.apply(ClipRect(0, 0, 5, 5), *out, *src, nullptr));
    EXPECT_EQ(count(*out, 0), 25);
}

TEST(FxRank, MaskedAndOutsidePixelsStillInTheWindows)
{
    auto src = speck(6, 3, 0, 1, 0x101010, 0xF0F0F0);
    PixChannel mask(GSize(6, 3));
    for (int i = 0; i < 18; ++i)
        mask.pixels()[i] = 255;
    mask.pixels()[1 * 6 + 1] = 0;
    FxMaximum grow;
    grow.radiusX = grow.radiusY = 1;
    auto out = flat(6, 3, 0xFF000000u);
    // The rectangle leaves out column 0, whose speck still reaches column 1.
    ASSERT_TRUE(grow.apply(ClipRect(1, 0, 6, 3), *out, *src, &mask));
    EXPECT_EQ(out->argb()[0] & 0xFFFFFFu, 0u);                 // outside: untouched
    EXPECT_EQ(out->argb()[1] & 0xFFFFFFu, 0xF0F0F0u);          // reached
    EXPECT_EQ(out->argb()[1 * 6 + 1] & 0xFFFFFFu, 0x101010u);  // masked: source
    EXPECT_EQ(out->argb()[2] & 0xFFFFFFu, 0x101010u);
}

// Minimum, maximum and the lower median against the clipped window read
// directly, over pictures from one pixel to a few blocks of the window in each
// direction, windows wider and taller than the picture, rectangles at the edges
// and inside, the target being the source, and a mask. The radii reach both
// ways the median is found (short and tall windows); random pixels make its
// value jump between neighbours.
TEST(FxRank, RankFiltersEqualTheClippedWindow)
{
    enum Kind { kMinimum, kMaximum, kMedian };
    std::mt19937 random(76);
    const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {4, 3}, {17, 11}, {40, 23}};
    const int radii[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 2}, {3, 3}, {5, 2}, {2, 5}, {12, 30}};
    for (const auto& size : sizes)
        for (const auto& radius : radii)
            for (Kind kind : {kMinimum, kMaximum, kMedian})
                for (int shape = 0; shape < 3; ++shape) {
                    const int w = size[0], h = size[1];
                    auto src = flat(w, h, 0);
                    for (int i = 0; i < w * h; ++i)
                        src->argb()[i] = random();
                    PixChannel mask(GSize(w, h));
                    for (int i = 0; i < w * h; ++i)
                        mask.pixels()[i] = uint8_t(random() % 3 ? 255 : 0);
                    const ClipRect rect = shape == 1 ? ClipRect(w / 3, h / 2, w, h) : ClipRect(0, 0, w, h);
                    const bool inPlace = shape == 2;
                    auto out = flat(w, h, 0x5A000000u);
                    PixMapARGB32& target = inPlace ? *src : *out;
                    const std::vector<uint32_t> before(src->argb(), src->argb() + w * h);
                    const std::vector<uint32_t> targetBefore(target.argb(), target.argb() + w * h);
                    const int rX = radius[0], rY = radius[1];
                    const PixChannel* m = shape == 1 ? &mask : nullptr;
                    bool ok;
                    if (kind == kMaximum) {
                        FxMaximum fx;
                        fx.radiusX = rX;
                        fx.radiusY = rY;
                        ok = fx.apply(rect, target, *src, m);
                    } else if (kind == kMinimum) {
                        FxMinimum fx;
                        fx.radiusX = rX;
                        fx.radiusY = rY;
                        ok = fx.apply(rect, target, *src, m);
                    } else {
                        FxMedian fx;
                        fx.radiusX = rX;
                        fx.radiusY = rY;
                        ok = fx.apply(rect, target, *src, m);
                    }
                    ASSERT_TRUE(ok);
                    std::vector<int> window;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const uint32_t old = targetBefore[y * w + x];
                            uint32_t want = old;
                            const bool inRect = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                            if (inRect && (shape != 1 || mask.pixels()[y * w + x])) {
                                uint32_t rgb = 0;
                                for (int shift = 0; shift < 24; shift += 8) {
                                    window.clear();
                                    for (int yy = std::max(y - rY, 0); yy <= std::min(y + rY, h - 1); ++yy)
                                        for (int xx = std::max(x - rX, 0); xx <= std::min(x + rX, w - 1); ++xx)
                                            window.push_back(int(before[yy * w + xx] >> shift & 0xFF));
                                    std::sort(window.begin(), window.end());
                                    // The lower median: the smallest value whose count reaches n / 2.
                                    const std::size_t half = window.size() / 2;
                                    const int v = kind == kMinimum ? window.front()
                                                  : kind == kMaximum ? window.back()
                                                  : half == 0        ? 0
                                                                     : window[half - 1];
                                    rgb |= uint32_t(v) << shift;
                                }
                                want = (old & 0xFF000000u) | rgb;
                            } else if (inRect) {
                                want = (old & 0xFF000000u) | (before[y * w + x] & 0xFFFFFFu);
                            }
                            ASSERT_EQ(target.argb()[y * w + x], want)
                                << "kind " << kind << " " << w << "x" << h << " r " << rX << "," << rY << " shape "
                                << shape << " at " << x << "," << y;
                        }
                }
}

TEST(FxRank, LimitsOfStoredValues)
{
    // Radius 63 and beyond on a picture wider than 128 columns: both workers
    // agree with the clipped window (the ring of 128 slots does not overlap).
    const int w = 300;
    auto src = flat(w, 3, 0x404040);
    src->argb()[w + 150] = 0xFFFFFF;
    for (int r : {63, 64, 1000}) {
        FxMaximum grow;
        grow.radiusX = r;
        grow.radiusY = 0;
        auto out = flat(w, 3, 0);
        ASSERT_TRUE(grow.apply(ClipRect(0, 0, w, 3), *out, *src, nullptr));
        EXPECT_EQ(count(*out, 0xFFFFFF), 127) << r;
        FxMedian median;
        median.radiusX = r;
        median.radiusY = 1;
        ASSERT_TRUE(median.apply(ClipRect(0, 0, w, 3), *out, *src, nullptr));
        EXPECT_EQ(count(*out, 0x404040), 3 * w) << r;
    }
    auto in = flat(9, 9, 0x80112233u);
    auto out = flat(9, 9, 0);
    FxNoiseSurpSel sel;
    sel.strength = 2000000000;
    EXPECT_TRUE(sel.apply(ClipRect(0, 0, 9, 9), *out, *in, nullptr));
    FxNoiseSurp surp;
    surp.strength = INT32_MIN;
    EXPECT_TRUE(surp.apply(ClipRect(0, 0, 9, 9), *out, *in, nullptr));
    FxRandomize scatter;
    scatter.scatterX = INT32_MAX;
    scatter.scatterY = INT32_MIN;
    EXPECT_TRUE(scatter.apply(ClipRect(0, 0, 9, 9), *out, *in, nullptr));
    EXPECT_EQ(count(*out, 0x112233), 81);
}

TEST(FxRank, RemoveSpotsThreshold)
{
    // A flat 40 with one channel 51 and one 50 away by 11 and 10.
    auto src = flat(11, 11, 0x00282828u);
    src->argb()[5 * 11 + 5] = 0x00333228u;
    FxRemoveSpots spots;  // radius 5, threshold 10
    auto out = flat(11, 11, 0);
    ASSERT_TRUE(spots.apply(ClipRect(0, 0, 11, 11), *out, *src, nullptr));
    EXPECT_EQ(out->argb()[5 * 11 + 5] & 0xFFFFFFu, 0x283228u);
}

TEST(FxRank, NoiseSurpStrengthEnds)
{
    struct Case {
        int strength;
        uint32_t dot, want;
    } cases[] = {
        {100, 0x505052, 0x505050}, {100, 0x505051, 0x505051},
        {1, 0x5050B4, 0x5050B4},   {1, 0x5050B5, 0x505050},
    };
    for (const Case& c : cases) {
        auto in = speck(5, 5, 2, 2, 0x505050, c.dot);
        auto out = flat(5, 5, 0);
        FxNoiseSurp surp;
        surp.strength = c.strength;
        ASSERT_TRUE(surp.apply(ClipRect(0, 0, 5, 5), *out, *in, nullptr));
        EXPECT_EQ(out->argb()[12] & 0xFFFFFFu, c.want) << c.strength << " " << std::hex << c.dot;
    }
}

TEST(FxRank, ScatterNeutralAndDiagonal)
{
    auto src = std::make_unique<PixMapARGB32>(GSize(40, 30));
    for (int i = 0; i < 1200; ++i)
        src->argb()[i] = uint32_t(i) * 2654435761u;
    auto out = flat(40, 30, 0);
    FxRandomize scatter;
    scatter.scatterX = scatter.scatterY = 0;
    EXPECT_TRUE(scatter.isNeutral());
    ASSERT_TRUE(scatter.apply(ClipRect(0, 0, 40, 30), *out, *src, nullptr));
    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ(out->argb()[i], src->argb()[i]);
    // Equal scatters: both offsets drawn at one position, so every pixel
    // comes from its own diagonal (or its mirror at an edge).
    scatter.scatterX = scatter.scatterY = 7;
    ASSERT_TRUE(scatter.apply(ClipRect(10, 10, 30, 20), *out, *src, nullptr));
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x) {
            const uint32_t v = out->argb()[y * 40 + x];
            int found = -1;
            for (int i = 0; i < 1200; ++i)
                if (src->argb()[i] == v)
                    found = i;
            ASSERT_GE(found, 0);
            EXPECT_EQ(found % 40 - x, found / 40 - y) << x << "," << y;
        }
}

}  // namespace
