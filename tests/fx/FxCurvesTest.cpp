// Tone curve and levels: neutral defaults, white points, the export and
// import of the curve records, masks and alpha, and the levels table rule's
// cases (ranges, reversed ranges, gammas that keep the table, narrow ranges
// with small gammas).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "FxLevelBalance.h"
#include "FxPictures.h"
#include "FxToneCurve.h"
#include "GStream.h"

namespace {

using namespace fxtest;

// Checks two colour effects by driving them directly: settings go in through fields or a picked
// white point, and the results are read from their lookup tables, from the pixels that apply
// writes, or from an exported parameter set. The curve tests show that a mask picks between the
// source colour and the table colour, and that the four records are imported together or not at
// all. The level tests hold the table-building function to worked cases, then check it through
// apply. Each test builds its own effects and pictures, so the tests share no changing state and
// can run in any order.
const ClipRect kWhole(0, 0, kW, kH);

// Each 0..255 level goes into the high byte of a 16-bit channel: 200 becomes 51200, or 0xC800.
// Even 255 * 256 = 65280 fits, so levels in that range never wrap.
GColor picked(int r, int g, int b)
{
    GColor c;
    c.setChannels(uint16_t(r * 256), uint16_t(g * 256), uint16_t(b * 256), 0xFF00);
    return c;
}

// A ramp of every level in each channel (red rising, green falling, blue
// doubled) with varying alpha.
std::unique_ptr<PixMapARGB32> ramp()
{
    auto map = std::make_unique<PixMapARGB32>(GSize(256, 1));
    for (uint32_t i = 0; i < 256; ++i)
        map->argb()[i] = (i * 3 & 255) << 24 | i << 16 | (255 - i) << 8 | (i * 2 & 255);
    return map;
}

TEST(FxToneCurve, NeutralAtItsDefaults)
{
    FxToneCurve fx;
    EXPECT_TRUE(fx.isNeutral());
    EXPECT_EQ(fx.mode, 1);
    auto src = picture();
    auto target = otherPicture();
    ASSERT_TRUE(fx.apply(kWhole, *target, *src, nullptr));
    // Source and target start as different pictures, so equal colours prove that a neutral curve
    // still copies the source. The alpha is held against a fresh otherPicture(), which must
    // therefore give the same pixels on each call.
    for (int i = 0; i < kW * kH; ++i) {
        EXPECT_EQ(target->argb()[i] & 0xFFFFFFu, src->argb()[i] & 0xFFFFFFu) << i;
        EXPECT_EQ(target->argb()[i] >> 24, otherPicture()->argb()[i] >> 24) << i;  // alpha not written
    }
    GParamSet p;
    fx.exportParams(p);
    char block[FxToneCurve::kDataSize];
    EXPECT_TRUE(p.getUCharArray("Data", block, FxToneCurve::kDataSize));
    // The size is four records of 420 bytes: a table of 256, a count of 4 and twenty points of 8
    // each. Shorter curves still export a block of the full size.
    EXPECT_EQ(FxToneCurve::kDataSize, 1680);
}

TEST(FxToneCurve, WhitePointAndTheMask)
{
    FxToneCurve fx;
    fx.master.setWhitePoint(10);  // the picker puts the master back
    fx.setWhitePoint(picked(200, 100, 50));
    EXPECT_TRUE(fx.master.isIdentity());
    EXPECT_EQ(fx.red.table[200], 255);
    EXPECT_EQ(fx.green.table[100], 255);
    EXPECT_EQ(fx.blue.table[50], 255);
    // Halfway to the white point the line gives 100 * 255 / 200 = 127.5, and the curve must round
    // it up to 128. The levels table cuts such a half off instead.
    EXPECT_EQ(fx.red.table[100], 128);
    EXPECT_FALSE(fx.isNeutral());

    auto src = ramp();
    PixMapARGB32 target(*src);
    // The fill makes unwritten bytes visible: after apply the alpha must still be 0x5A, while the
    // colour bytes must all have been replaced.
    std::memset(target.pixels(), 0x5A, 256 * 4);
    PixChannel mask(GSize(256, 1));
    // The mask repeats 0, 1, 200 along the row. Values 1 and 200 must give the same full table
    // colour, so the mask is a switch here and not a blend weight.
    for (int i = 0; i < 256; ++i)
        mask.pixels()[i] = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 200);
    ASSERT_TRUE(fx.apply(ClipRect(0, 0, 256, 1), target, *src, &mask));
    for (int i = 0; i < 256; ++i) {
        const uint32_t s = src->argb()[i], t = target.argb()[i];
        EXPECT_EQ(t >> 24, 0x5Au) << i;
        // Where the mask is 0 the source colour is still written and the target's old colour is
        // lost. Pixel 3 (mask 0) takes the source colour, pixel 4 (mask 1) the three table values.
        const uint32_t want = mask.pixels()[i] == 0
                                  ? s & 0xFFFFFFu
                                  : uint32_t(fx.red.table[s >> 16 & 255]) << 16 |
                                        uint32_t(fx.green.table[s >> 8 & 255]) << 8 | fx.blue.table[s & 255];
        EXPECT_EQ(t & 0xFFFFFFu, want) << i;
    }
}

TEST(FxToneCurve, TwentyPointCurvesRoundTrip)
{
    FxToneCurve a;
    // The order master, red, green, blue is also the channel number 0 to 3 that the imported
    // curves are checked for below.
    CurveChannel* curves[4] = {&a.master, &a.red, &a.green, &a.blue};
    for (int k = 0; k < 4; ++k) {
        curves[k]->points.clear();
        // The x values rise strictly and stay in range, up to 19 * 13 + 3 = 250. The y values
        // wrap, as 7 * 37 = 259 gives 3 for the master, so the curves are steep and differ from
        // one another.
        for (int i = 0; i < 20; ++i)
            curves[k]->points.append(GPoint(i * 13 + k, (i * 37 + k * 50) % 256));
        curves[k]->recompute(k == 2 ? CurveChannel::Linear : CurveChannel::Spline);
    }
    // This entry no longer fits the points, so an import that recomputed the table from them would
    // fail the comparison below.
    a.red.table[7] = 3;  // tables travel as they are
    a.mode = 2;
    GParamSet p;
    a.exportParams(p);
    FxToneCurve b;
    b.importParams(p);
    EXPECT_EQ(b.mode, 2);
    const CurveChannel* got[4] = {&b.master, &b.red, &b.green, &b.blue};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(std::memcmp(got[k]->table, curves[k]->table, 256), 0) << k;
        // The count must hold before the loop indexes the points, hence an assertion that ends the
        // test.
        ASSERT_EQ(got[k]->points.count(), 20) << k;
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(got[k]->points[i].x, curves[k]->points[i].x);
            EXPECT_EQ(got[k]->points[i].y, curves[k]->points[i].y);
        }
        EXPECT_EQ(got[k]->channel, k);
    }
    GParamSet q;
    b.exportParams(q);
    EXPECT_TRUE(p.equals(q));
}

TEST(FxToneCurve, ImportTakesAllFourRecordsOrNone)
{
    FxToneCurve a;
    a.red.setWhitePoint(90);
    GParamSet p;
    a.exportParams(p);
    char block[FxToneCurve::kDataSize];
    ASSERT_TRUE(p.getUCharArray("Data", block, FxToneCurve::kDataSize));
    // The third record (green) with a count of 0: nothing is taken.
    const int greenCount = 276 + 284 + 256;  // after master (2 points), red (3) and a table
    // Offset 816 is where green's count lies: the master takes 256 + 4 + 2 * 8 = 276 bytes, red
    // with its third point 284, and green's own table 256. Another number of points in master or
    // red would move it.
    std::memset(block + greenCount, 0, 4);
    GParamSet bad;
    bad.setInt("Mode", 7);  // not a mode: ignored
    bad.setUCharArray("Data", block, FxToneCurve::kDataSize);
    FxToneCurve b;
    b.blue.setWhitePoint(30);
    b.importParams(bad);
    // Red's record is intact and comes before the broken one, yet its white point of 90 must not
    // arrive. All records have to be checked before the first is stored.
    EXPECT_TRUE(b.red.isIdentity());
    EXPECT_EQ(b.blue.table[30], 255);
    EXPECT_EQ(b.blue.points.count(), 3);
    EXPECT_EQ(b.mode, 1);
    // A block of another size is refused by the parameter set.
    GParamSet shortData;
    shortData.setUCharArray("Data", block, 1000);
    b.importParams(shortData);
    EXPECT_EQ(b.blue.table[30], 255);
}

// One call of buildTable and the single entry to look at: want is the table's value at level.
struct LevelCase {
    const char* what;
    int inLow, inHigh, outLow, outHigh;
    double gamma;
    int level, want;
};

TEST(FxLevelBalance, TableRule)
{
    // Results are cut, not rounded: (125 - 50) / 150 * 255 = 127.5 gives 127. The exponent is 1 /
    // gamma, so gamma 2 at 64 gives sqrt(64 / 255) * 255 = 127.75, hence 127. A reversed output
    // range 200..100 starts at 100 - 1 = 99. With gamma 0.2 and the range 100..101, level 200
    // would reach 100 to the fifth power times 255, far beyond an int, and must still end at 255.
    const LevelCase cases[] = {
        {"50..200 at 50", 50, 200, 0, 255, 1.0, 50, 0},
        {"50..200 at 125", 50, 200, 0, 255, 1.0, 125, 127},
        {"50..200 at 200", 50, 200, 0, 255, 1.0, 200, 255},
        {"50..200 at 250", 50, 200, 0, 255, 1.0, 250, 255},
        {"50..200 at 20", 50, 200, 0, 255, 1.0, 20, 0},
        {"output 100..150 at 0", 0, 255, 100, 150, 1.0, 0, 100},
        {"output 100..150 at 255", 0, 255, 100, 150, 1.0, 255, 150},
        {"output reversed", 0, 255, 200, 100, 1.0, 0, 99},
        {"narrow range, gamma 0.1, at 0", 0, 1, 0, 255, 0.1, 0, 0},
        {"narrow range, gamma 0.1, at 1", 0, 1, 0, 255, 0.1, 1, 255},
        {"narrow range, gamma 0.1, at 255", 0, 1, 0, 255, 0.1, 255, 255},
        {"narrow range, gamma 0.2, at 200", 100, 101, 0, 255, 0.2, 200, 255},
        {"narrow range, gamma 0.2, below", 100, 101, 0, 255, 0.2, 50, 0},
        {"gamma 2 at 64", 0, 255, 0, 255, 2.0, 64, 127},
    };
    for (const LevelCase& c : cases) {
        uint8_t t[256] = {};
        FxLevelBalance::buildTable(t, c.inLow, c.inHigh, c.outLow, c.outHigh, c.gamma);
        EXPECT_EQ(t[c.level], c.want) << c.what;
    }
    // In-low above in-high behaves as in-high - 1.
    uint8_t a[256], b[256];
    FxLevelBalance::buildTable(a, 200, 100, 0, 255, 1.0);
    FxLevelBalance::buildTable(b, 99, 100, 0, 255, 1.0);
    EXPECT_EQ(std::memcmp(a, b, 256), 0);
}

TEST(FxLevelBalance, GammasThatKeepTheTable)
{
    const double keep[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
    for (double g : keep) {
        uint8_t t[256];
        // The pattern differs from the identity at every index, so both a rebuilt table and one
        // reset to the identity would be noticed.
        for (int i = 0; i < 256; ++i)
            t[i] = uint8_t(i ^ 0x55);
        FxLevelBalance::buildTable(t, 10, 20, 0, 255, g);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(t[i], uint8_t(i ^ 0x55)) << g;
    }
    // At construction the tables are the identity: a gamma of 0 on the
    // first apply leaves the picture as it is.
    FxLevelBalance fx;
    for (double& g : fx.gamma)
        g = 0.0;
    // With a usable gamma this would push red levels from 10 upwards to 255, so the unchanged
    // picture shows that the range is ignored too.
    fx.inHigh[0] = 10;
    auto src = ramp();
    PixMapARGB32 target(*src);
    ASSERT_TRUE(fx.apply(ClipRect(0, 0, 256, 1), target, *src, nullptr));
    EXPECT_EQ(std::memcmp(target.pixels(), src->pixels(), 256 * 4), 0);
}

TEST(FxLevelBalance, WhitePointsAndNeutrality)
{
    FxLevelBalance fx;
    EXPECT_TRUE(fx.isNeutral());
    fx.mode = 2;
    EXPECT_TRUE(fx.isNeutral());  // the panel's channel does not count
    fx.gamma[3] = 1.5;
    fx.setWhitePoint(picked(128, 128, 128));
    EXPECT_EQ(fx.gamma[3], 1.5);
    // Back to 1.0, so that the white point alone shapes the result below.
    fx.gamma[3] = 1.0;
    auto src = ramp();
    PixMapARGB32 target(*src);
    ASSERT_TRUE(fx.apply(ClipRect(0, 0, 256, 1), target, *src, nullptr));
    for (int i = 0; i < 256; ++i) {
        const int red = int(target.argb()[i] >> 16 & 255);
        if (i >= 128) {
            EXPECT_EQ(red, 255) << i;
        }
        EXPECT_EQ(target.argb()[i] >> 24, src->argb()[i] >> 24) << i;
    }
    EXPECT_EQ(target.argb()[0] >> 16 & 255, 0u);
    // White at 255 is the default upper limit, so a new pick replaces the earlier 128 and leaves
    // nothing of it behind.
    fx.setWhitePoint(picked(255, 255, 255));
    EXPECT_TRUE(fx.isNeutral());
    fx.setWhitePoint(picked(200, 100, 50));
    EXPECT_EQ(fx.inHigh[0], 200);
    EXPECT_EQ(fx.inHigh[1], 100);
    EXPECT_EQ(fx.inHigh[2], 50);
    // The pick sets the three colour channels; the fourth entry keeps its full range.
    EXPECT_EQ(fx.inHigh[3], 255);
}

TEST(FxLevelBalance, ParametersRoundTrip)
{
    FxLevelBalance a;
    for (int k = 0; k < 4; ++k) {
        a.inLow[k] = 10 + k;
        a.inHigh[k] = 300 - k;  // stored as given; apply limits its copies
        a.outLow[k] = -5;
        a.outHigh[k] = 200;
        a.gamma[k] = 0.5 + k;
    }
    a.mode = 3;
    GParamSet p;
    a.exportParams(p);
    FxLevelBalance b;
    b.importParams(p);
    GParamSet q;
    b.exportParams(q);
    EXPECT_TRUE(p.equals(q));
    // 300 - 2 = 298 shows both that the value kept its channel and that the round trip did not
    // limit it to 255.
    EXPECT_EQ(b.inHigh[2], 298);
    EXPECT_EQ(b.mode, 3);
    b.setDefaults();
    EXPECT_TRUE(b.isNeutral());
    // Neutrality ignores the mode, so its reset needs a check of its own.
    EXPECT_EQ(b.mode, 0);
}

}  // namespace
