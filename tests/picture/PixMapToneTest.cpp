/*
 * Checks the tone functions of PixMapARGB32: the histogram, the two automatic stretches, the
 * lookup of one pixel and the mean colour of a rectangle. Apart from the averaging tests, which
 * fill two-row or larger maps directly, the tests build one-row maps with rowOf, so a pixel's
 * index is its x. Expected stretch results are written out in integer arithmetic, a scale of 65536
 * / range and then a shift by 8, so a change in rounding makes them fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "PixMapARGB32.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// A map of width x 1 whose pixels are the colours, alpha 0x5A.
PixMapARGB32 rowOf(const std::vector<Rgb>& colours)
{
    PixMapARGB32 map(GSize(int(colours.size()), 1));
    for (std::size_t i = 0; i < colours.size(); ++i)
        map.argb()[i] = 0x5A000000u | uint32_t(colours[i].r) << 16 | uint32_t(colours[i].g) << 8 | colours[i].b;
    return map;
}

Rgb at(const PixMapARGB32& map, int i)
{
    // The low byte of a 0xAARRGGBB value comes first in memory, so the order is blue, green, red,
    // alpha and red is p[2].
    const uint8_t* p = map.pixels() + i * 4;
    return {p[2], p[1], p[0]};
}

std::vector<uint32_t> valuesOf(const PixMapARGB32& map)
{
    return std::vector<uint32_t>(map.argb(), map.argb() + map.width() * map.height());
}

}  // namespace

TEST(PixMapTone, HistogramCountsEachChannel)
{
    const PixMapARGB32 map = rowOf({{1, 2, 3}, {1, 200, 3}, {255, 2, 0}});
    std::array<int32_t, 768> table;
    // Starting from -1 shows that histogram sets all 768 entries, zeros included, instead of
    // adding to what was there.
    table.fill(-1);
    map.histogram(table.data());
    std::array<int32_t, 768> want{};
    // Red counts start at 0, green at 256 and blue at 512; two pixels have red 1, hence 2 here.
    want[1] = 2;
    want[255] = 1;
    want[256 + 2] = 2;
    want[256 + 200] = 1;
    want[512 + 3] = 2;
    want[512 + 0] = 1;
    EXPECT_EQ(table, want);
}

TEST(PixMapTone, AutoContrastStretchesOneCommonRange)
{
    // 100 pixels: 10 at 50, 10 at 200, the rest between; c = 2.
    std::vector<Rgb> colours(100, Rgb{120, 90, 160});
    for (int i = 0; i < 10; ++i) {
        colours[std::size_t(i)] = {50, 50, 50};
        colours[std::size_t(99 - i)] = {200, 200, 200};
    }
    PixMapARGB32 map = rowOf(colours);
    ASSERT_TRUE(map.autoContrast());
    // s = 65536 / 150 = 436.
    EXPECT_EQ(at(map, 0).r, 0);
    EXPECT_EQ(at(map, 99).g, 255);
    const Rgb mid = at(map, 50);
    // Red lies 120 - 50 = 70 above the low end: 70 * 436 = 30520, and >> 8 gives 119.
    EXPECT_EQ(mid.r, (70 * 436) >> 8);
    EXPECT_EQ(mid.g, (40 * 436) >> 8);
    EXPECT_EQ(mid.b, (110 * 436) >> 8);
    // The stretch must leave alpha as rowOf set it.
    EXPECT_EQ(map.argb()[50] >> 24, 0x5Au);
}

TEST(PixMapTone, AutoColorStretchesEachChannelAlone)
{
    // 300 pixels, c = 6. Red spans 0..255 with 10 pixels at each end, blue
    // 100..150 likewise, green is one value.
    std::vector<Rgb> colours;
    for (int i = 0; i < 300; ++i) {
        // The clamp repeats the first and last colours, so more than c pixels sit at each end and
        // the range keeps its full width.
        const int t = std::clamp(i - 10, 0, 279);
        colours.push_back({uint8_t(t * 255 / 279), 77, uint8_t(100 + t * 50 / 279)});
    }
    PixMapARGB32 map = rowOf(colours);
    ASSERT_TRUE(map.autoColor());
    // Blue: s = 65536 / 50 = 1310.
    for (int i = 0; i < 300; ++i) {
        const Rgb now = at(map, i);
        // Red already fills 0..255: the scale is 65536 / 255 = 257, and (v * 257) >> 8 is v again.
        EXPECT_EQ(now.r, colours[std::size_t(i)].r) << i;
        EXPECT_EQ(now.g, 77);
        EXPECT_EQ(now.b, std::min(((colours[std::size_t(i)].b - 100) * 1310) >> 8, 255)) << i;
    }
    EXPECT_EQ(at(map, 0).b, 0);
    EXPECT_EQ(at(map, 299).b, 255);
}

TEST(PixMapTone, CorrectionsThatChangeNothing)
{
    // One grey (the common range of auto contrast spans the three channels,
    // so a colour with unequal channels is stretched), and under 50 pixels.
    std::vector<PixMapARGB32> maps;
    maps.push_back(rowOf(std::vector<Rgb>(300, Rgb{90, 90, 90})));
    std::vector<Rgb> few;
    for (int i = 0; i < 49; ++i)
        few.push_back({uint8_t(i * 3 + 40), uint8_t(200 - i), uint8_t(i)});
    maps.push_back(rowOf(few));
    for (PixMapARGB32& map : maps) {
        const std::vector<uint32_t> before = valuesOf(map);
        // Having nothing to stretch still counts as success, so the result is true.
        ASSERT_TRUE(map.autoContrast());
        EXPECT_EQ(valuesOf(map), before);
        ASSERT_TRUE(map.autoColor());
        EXPECT_EQ(valuesOf(map), before);
    }
}

TEST(PixMapTone, OneColourKeepsItsColourUnderAutoColor)
{
    PixMapARGB32 map = rowOf(std::vector<Rgb>(300, Rgb{10, 20, 30}));
    ASSERT_TRUE(map.autoColor());
    EXPECT_EQ(at(map, 7).r, 10);
    EXPECT_EQ(at(map, 7).g, 20);
    EXPECT_EQ(at(map, 7).b, 30);
    // Auto contrast maps the darkest channel to 0 and the brightest to 255.
    ASSERT_TRUE(map.autoContrast());
    EXPECT_EQ(at(map, 7).r, 0);
    // The common range is 10 to 30, the scale 3276, and 10 * 3276 >> 8 = 127.
    EXPECT_EQ(at(map, 7).g, (10 * (65536 / 20)) >> 8);
    EXPECT_EQ(at(map, 7).b, 255);
}

TEST(PixMapTone, ColorAt)
{
    const PixMapARGB32 map = rowOf({{1, 2, 3}, {250, 128, 0}});
    // Inside the map the stored alpha comes back; the points below lie one step past each edge and
    // give opaque black.
    EXPECT_EQ(map.colorAt(GPoint(1, 0)), GColor(250, 128, 0, 0x5A));
    for (const GPoint& p : {GPoint(-1, 0), GPoint(2, 0), GPoint(0, 1), GPoint(0, -1)})
        EXPECT_EQ(map.colorAt(p), GColor(0, 0, 0, 255));
}

TEST(PixMapTone, AverageColorOfTheInsidePixels)
{
    PixMapARGB32 map(GSize(4, 2));
    // Top row (10, 20, 30), bottom row (31, 0, 255), alpha 0.
    for (int x = 0; x < 4; ++x) {
        map.argb()[x] = 0x000A141Eu;
        map.argb()[4 + x] = 0x001F00FFu;
    }
    // Means round down and alpha is 255 whatever the pixels hold: over both rows red is (10 + 31)
    // / 2 = 20 and blue (30 + 255) / 2 = 142.
    struct Case {
        ClipRect rect;
        GColor want;
    } cases[] = {
        {ClipRect(0, 0, 4, 2), GColor(20, 10, 142, 255)},
        {ClipRect(-10, -10, 2, 1), GColor(10, 20, 30, 255)},  // half outside
        {ClipRect(3, 5, 1, -1), GColor(20, 10, 142, 255)},    // corners reversed
        {ClipRect(0, 1, 3, 2), GColor(31, 0, 255, 255)},
        {ClipRect(4, 0, 9, 2), GColor(0, 0, 0, 255)},  // wholly outside
        {ClipRect(1, 1, 1, 2), GColor(0, 0, 0, 255)},  // empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.averageColor(c.rect), c.want) << c.rect.left << "," << c.rect.top;
}

TEST(PixMapTone, AverageColorOfMoreThanSixteenMillionPixels)
{
    // 4200 x 4100 white pixels: 255 times their count passes 2^32.
    PixMapARGB32 map(GSize(4200, 4100));
    // 17,220,000 pixels times 255 is 4,391,100,000, so a 32-bit channel sum would wrap and spoil
    // the mean.
    std::memset(map.pixels(), 0xFF, std::size_t(map.byteCount()));
    EXPECT_EQ(map.averageColor(ClipRect(0, 0, 4200, 4100)), GColor(255, 255, 255, 255));
}
