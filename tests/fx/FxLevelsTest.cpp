// Threshold, posterize, add noise, deinterlace and mosaic: the edge cases
// that show their rules on pictures small enough to read.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "FxAddNoise.h"
#include "FxDeinterlace.h"
#include "FxPictures.h"
#include "FxPixelize.h"
#include "FxPosterize.h"
#include "FxThreshold.h"

namespace {

using namespace fxtest;

// A w x h map of one colour a pixel from the list (row by row).
std::unique_ptr<PixMapARGB32> mapOf(int w, int h, const std::vector<uint32_t>& colours)
{
    // The list must hold at least w * h colours, since the index is not checked. The caller owns
    // the map returned.
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int i = 0; i < w * h; ++i)
        map->argb()[i] = colours[std::size_t(i)];
    return map;
}

uint32_t grey(uint32_t v, uint32_t alpha = 0x80)
{
    // v must not exceed 255, or the product carries into the next channel and the alpha.
    return alpha << 24 | v * 0x010101u;
}

TEST(FxThreshold, AverageAgainstThreshold)
{
    // -1 leaves the preset or threshold untouched. By default an average of 127 or more turns
    // white: 0x7E7F80 averages 127 and is white, 0x7E7E80 averages 126 after cutting and is black.
    // Preset 0 turns the sides round, with 186 white and 187 black. The thresholds 0 and 256 lie
    // at or beyond the ends, so even black turns white and even white turns black.
    struct Case {
        int preset, threshold;
        uint32_t colour;
        uint32_t want;  // the grey level
    } cases[] = {
        {-1, -1, 126 * 0x010101u, 0},      {-1, -1, 127 * 0x010101u, 255},
        {-1, -1, 0x7E7F80, 255},           {-1, -1, 0x7E7E80, 0},  // (126+126+128)/3 = 126
        {0, -1, 187 * 0x010101u, 0},       {0, -1, 186 * 0x010101u, 255},
        {-1, 0, 0x000000, 255},            {-1, 256, 0xFFFFFF, 0},
    };
    for (const Case& c : cases) {
        FxThreshold fx;
        if (c.preset >= 0)
            fx.applyPreset(c.preset);
        if (c.threshold >= 0)
            fx.threshold = c.threshold;
        auto src = mapOf(1, 1, {0x5A000000u | c.colour});
        PixMapARGB32 target(*src);
        // An alpha other than the source's 0x5A, to show that the target's is kept.
        target.argb()[0] = 0x33000000u;
        ASSERT_TRUE(fx.apply(ClipRect(0, 0, 1, 1), target, *src, nullptr));
        EXPECT_EQ(target.argb()[0], 0x33000000u | c.want * 0x010101u) << std::hex << c.colour;
    }
}

TEST(FxPosterize, LevelTablesAndLimits)
{
    uint8_t t[256];
    // The expected values fit i / 85 * 127, with 85 = 256 / 3 and 127 = 255 / 2 cut down. Entry
    // 170 gives 2 * 127 = 254, while entry 255 would give 381 and is limited to 255.
    FxPosterize::buildTable(3, t);
    EXPECT_EQ(t[84], 0);
    EXPECT_EQ(t[85], 127);
    EXPECT_EQ(t[169], 127);
    EXPECT_EQ(t[170], 254);
    EXPECT_EQ(t[254], 254);
    EXPECT_EQ(t[255], 255);
    FxPosterize::buildTable(2, t);
    EXPECT_EQ(t[127], 0);
    EXPECT_EQ(t[128], 255);
    // 256 levels is the identity; 1 and above 256 are limited to 2 and 256.
    uint8_t two[256], limited[256];
    FxPosterize::buildTable(2, two);
    FxPosterize::buildTable(1, limited);
    // Copied into vectors because comparing the arrays themselves would compare their addresses.
    EXPECT_EQ(std::vector<uint8_t>(two, two + 256), std::vector<uint8_t>(limited, limited + 256));
    for (int n : {256, 257, 100000}) {
        FxPosterize::buildTable(n, t);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(t[i], i) << n;
    }
    FxPosterize fx;
    EXPECT_FALSE(fx.isNeutral());
    fx.levels = 256;
    EXPECT_TRUE(fx.isNeutral());
    auto src = picture();
    PixMapARGB32 target(*src);
    ASSERT_TRUE(fx.apply(ClipRect(0, 0, kW, kH), target, *src, nullptr));
    EXPECT_EQ(0, std::memcmp(target.pixels(), src->pixels(), std::size_t(kW) * kH * 4));
}

// The noise has to be repeatable: the same effect applied again takes the same amounts from the
// same positions, with nothing carried over from the run before.
TEST(FxAddNoise, DarkensTheSamePixelsTheSameWay)
{
    auto src = picture();
    auto m = mask();
    for (bool colour : {true, false}) {
        FxAddNoise fx;
        fx.color = colour;
        fx.density = 100;
        PixMapARGB32 once(*src), twice(*src), again(*src);
        ASSERT_TRUE(fx.apply(ClipRect(0, 0, kW, kH), once, *src, nullptr));
        ASSERT_TRUE(fx.apply(ClipRect(0, 0, kW, kH), again, *src, nullptr));
        EXPECT_EQ(0, std::memcmp(once.pixels(), again.pixels(), std::size_t(kW) * kH * 4));
        // Here the first result is the source, so the same amounts are taken off a second time.
        ASSERT_TRUE(fx.apply(ClipRect(0, 0, kW, kH), twice, once, nullptr));
        for (int i = 0; i < kW * kH; ++i) {
            const uint8_t* s = src->pixels() + 4 * i;
            const uint8_t* a = once.pixels() + 4 * i;
            const uint8_t* b = twice.pixels() + 4 * i;
            for (int c = 0; c < 3; ++c) {
                ASSERT_LE(a[c], s[c]);
                // The second run takes the same amounts again (down to 0).
                const int drop = s[c] - a[c];
                // With s = 100 and a = 70 the drop is 30 and b must be 40; with s = 50 and a = 20
                // it must be 0. If the first run already ended at 0, the drop is less than the
                // real amount, but b is 0 either way.
                ASSERT_EQ(b[c], a[c] > drop ? a[c] - drop : 0) << i;
            }
            ASSERT_EQ(a[3], s[3]);
            // Without colour noise the three channels lose one common amount, so a grey pixel
            // stays grey, even when it is cut off at 0.
            if (!colour && s[0] == s[1] && s[1] == s[2]) {
                ASSERT_TRUE(a[0] == a[1] && a[1] == a[2]) << i;
            }
        }
        // Masked-out pixels keep the source's colour.
        PixMapARGB32 masked(*otherPicture());
        ASSERT_TRUE(fx.apply(ClipRect(0, 0, kW, kH), masked, *src, m.get()));
        for (int i = 0; i < kW * kH; ++i)
            if (m->pixels()[i] == 0) {
                // The target began as another picture, so matching colours show that the source
                // was written there; the alpha is left out because it is the target's.
                ASSERT_EQ(masked.argb()[i] & 0xFFFFFF, src->argb()[i] & 0xFFFFFF) << i;
            }
    }
}

TEST(FxAddNoise, DensityAmountAndPreset)
{
    // Density 1 makes about one pixel in a hundred noisy; an amount of 0
    // or below is taken as 1 (noise 0..1, halved to 0: nothing changes).
    auto src = mapOf(100, 100, std::vector<uint32_t>(10000, grey(200)));
    FxAddNoise fx;
    fx.density = 1;
    PixMapARGB32 target(*src);
    ASSERT_TRUE(fx.apply(ClipRect(0, 0, 100, 100), target, *src, nullptr));
    int changed = 0;
    for (int i = 0; i < 10000; ++i)
        changed += target.argb()[i] != src->argb()[i];
    // About 100 of the 10,000 pixels are expected; the wide bounds leave room for the spread of
    // the noise.
    EXPECT_GT(changed, 50);
    EXPECT_LT(changed, 200);
    for (int amount : {0, -5, 1}) {
        fx.amount = amount;
        fx.density = 100;
        PixMapARGB32 t(*src);
        ASSERT_TRUE(fx.apply(ClipRect(0, 0, 100, 100), t, *src, nullptr));
        EXPECT_EQ(0, std::memcmp(t.pixels(), src->pixels(), 40000)) << amount;
    }
    // Preset 0 turns colour noise on also before the table was ever filled.
    FxAddNoise preset;
    // Switched off first, so that the preset has to turn it on itself.
    preset.color = false;
    preset.applyPreset(0);
    EXPECT_EQ(preset.amount, 40);
    EXPECT_EQ(preset.density, 42);
    EXPECT_TRUE(preset.color);
}

TEST(FxDeinterlace, FirstAndLastRows)
{
    // One column of five rows 10, 20, ..., and of four rows for an odd
    // last row.
    struct Case {
        // With odd 1, rows 0, 2 and 4 are kept and the rows between are replaced, by the row above
        // or, with interp 1, by the mean of both neighbours. With odd 0, rows 1 and 3 are kept and
        // the others take the row below or the mean. A last row without a lower neighbour takes
        // row 2's 30 for odd 1, but keeps its own 50 for odd 0. The pair 7 and 2 acts like 1 and
        // 0.
        int odd, interp, rows;
        std::vector<uint32_t> want;
    } cases[] = {
        {1, 0, 5, {10, 10, 30, 30, 50}},  {1, 1, 5, {10, 20, 30, 40, 50}}, {1, 1, 4, {10, 20, 30, 30}},
        {0, 0, 5, {20, 20, 40, 40, 50}},  {0, 1, 5, {20, 20, 30, 40, 50}}, {0, 1, 4, {20, 20, 30, 40}},
        {7, 2, 5, {10, 10, 30, 30, 50}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> column;
        for (int y = 0; y < c.rows; ++y)
            column.push_back(grey(uint32_t(10 * (y + 1))));
        auto src = mapOf(1, c.rows, column);
        FxDeinterlace fx;
        fx.odd = c.odd;
        fx.interp = c.interp;
        PixMapARGB32 target(*src);
        ASSERT_TRUE(fx.apply(ClipRect(0, 0, 1, c.rows), target, *src, nullptr));
        for (int y = 0; y < c.rows; ++y) {
            const uint32_t got = target.argb()[y] & 0xFF;
            EXPECT_EQ(got, c.want[std::size_t(y)]) << c.odd << c.interp << " rows " << c.rows << " y " << y;
            EXPECT_EQ(target.argb()[y] >> 24, 0x80u);
        }
    }
    // Rows outside the rectangle are read: row 1 alone takes rows 0 and 2.
    auto src = mapOf(1, 3, {grey(10), grey(99), grey(31)});
    FxDeinterlace fx;
    fx.odd = 1;
    PixMapARGB32 target(*src);
    // The mean (10 + 31) / 2 is cut down to 20. Row 1's own 99 must not enter it.
    ASSERT_TRUE(fx.apply(ClipRect(0, 1, 1, 2), target, *src, nullptr));
    EXPECT_EQ(target.argb()[1], grey(20));
}

TEST(FxPixelize, CellsAlignedToThePicture)
{
    std::vector<uint32_t> row;
    for (int x = 0; x < 30; ++x)
        row.push_back(grey(uint32_t(x)));
    auto src = mapOf(30, 1, row);
    FxPixelize fx;
    fx.cellWidth = 10;
    fx.cellHeight = 10;
    PixMapARGB32 target(*src);
    // Cells start at multiples of 10 in the picture, not at the rectangle's left edge. Columns 15
    // to 19 therefore take the colour of column 10, outside the rectangle, and 20 to 24 that of
    // column 20: a cell shows its first pixel, not its mean.
    ASSERT_TRUE(fx.apply(ClipRect(15, 0, 25, 1), target, *src, nullptr));
    for (int x = 0; x < 30; ++x) {
        const uint32_t want = x < 15 || x >= 25 ? uint32_t(x) : x < 20 ? 10u : 20u;
        EXPECT_EQ(target.argb()[x], grey(want)) << x;
    }
    fx.cellWidth = 1;
    fx.cellHeight = 1;
    EXPECT_TRUE(fx.isNeutral());
    // Sizes below 1 act as 1 in apply and change nothing, yet isNeutral still answers false for
    // them.
    fx.cellWidth = 0;
    fx.cellHeight = -3;
    EXPECT_FALSE(fx.isNeutral());
    PixMapARGB32 same(*src);
    ASSERT_TRUE(fx.apply(ClipRect(0, 0, 30, 1), same, *src, nullptr));
    EXPECT_EQ(0, std::memcmp(same.pixels(), src->pixels(), 30 * 4));
}

// Runs the five effects at their defaults through the common interface, to hold them to one rule
// for rectangle, mask and alpha.
TEST(FxLevels, MaskedPixelsKeepTheSourceColour)
{
    auto src = picture();
    auto m = mask();
    std::unique_ptr<GH::Effect> effects[] = {std::make_unique<FxThreshold>(), std::make_unique<FxPosterize>(),
                                             std::make_unique<FxAddNoise>(), std::make_unique<FxDeinterlace>(),
                                             std::make_unique<FxPixelize>()};
    for (auto& fx : effects) {
        // A target unlike the source, because otherwise a masked pixel left alone would look the
        // same as one given the source's colour.
        auto target = otherPicture();
        const auto before = otherPicture();
        ASSERT_TRUE(fx->apply(ClipRect(3, 2, 19, 14), *target, *src, m.get()));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int i = y * kW + x;
                const uint32_t got = target->argb()[i];
                // The target's alpha must survive at every position, inside the rectangle and out,
                // whatever the mask says.
                ASSERT_EQ(got >> 24, before->argb()[i] >> 24) << fx->id();
                if (x < 3 || x >= 19 || y < 2 || y >= 14) {
                    ASSERT_EQ(got, before->argb()[i]) << fx->id();
                } else if (m->pixels()[i] == 0) {
                    ASSERT_EQ(got & 0xFFFFFF, src->argb()[i] & 0xFFFFFF) << fx->id();
                }
            }
    }
}

}  // namespace
