// The curve model: construction, white point, smoothing, both recompute
// modes on a hand-checked curve, points that leave the table, and the
// stream record (round trip, partial and refused reads).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CurveChannel.h"
#include "GStream.h"

namespace {

// Builds a stored curve: 256 table bytes, the count, then the coordinates as x, y, x, y, each
// number in four bytes, lowest first. n is not taken from coords, so a record can promise more
// points than it holds. Through the cast to uint32_t, -5 comes out as FB FF FF FF.
std::vector<uint8_t> record(const uint8_t* table, int32_t n, const std::vector<int32_t>& coords)
{
    std::vector<uint8_t> r(table, table + 256);
    auto put = [&](int32_t v) {
        for (int k = 0; k < 4; ++k)
            r.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    };
    put(n);
    for (int32_t v : coords)
        put(v);
    return r;
}

TEST(CurveChannel, ConstructionIsTheIdentityWithTwoPoints)
{
    CurveChannel c(2);
    EXPECT_EQ(c.channel, 2);
    EXPECT_TRUE(c.isIdentity());
    ASSERT_EQ(c.points.count(), 2);
    EXPECT_EQ(c.points[1].x, 255);
    EXPECT_EQ(c.savedFirst, 0);
    c.recompute(CurveChannel::Spline);
    EXPECT_TRUE(c.isIdentity());
}

TEST(CurveChannel, WhitePoint128)
{
    CurveChannel c;
    c.setWhitePoint(128);
    // On the line from (0, 0) to (128, 255) entry 64 is 127.5, expected here as 128; from 128 on
    // the curve stays at 255.
    EXPECT_EQ(c.table[64], 128);
    for (int i = 128; i < 256; ++i)
        EXPECT_EQ(c.table[i], 255) << i;
    EXPECT_EQ(c.table[0], 0);
    EXPECT_FALSE(c.isIdentity());
    c.reset();
    EXPECT_TRUE(c.isIdentity());
}

TEST(CurveChannel, SmoothingTheIdentity)
{
    CurveChannel c;
    c.smooth();
    // Smoothing is not neutral near the top end: entry 254 drops to 253, so the loop stops before
    // it.
    for (int i = 0; i < 254; ++i)
        EXPECT_EQ(c.table[i], i) << i;
    EXPECT_EQ(c.table[254], 253);
    EXPECT_EQ(c.table[255], 255);
}

TEST(CurveChannel, LinearSegmentsAndTheClampsOutsideThePoints)
{
    CurveChannel c;
    c.points = {GPoint(10, 40), GPoint(20, 60), GPoint(200, 10)};
    c.recompute(CurveChannel::Linear);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(c.table[i], 40) << i;
    // Halfway between 10 and 20, so halfway between 40 and 60. Before the first point and after
    // the last, the level of that point holds.
    EXPECT_EQ(c.table[15], 50);
    EXPECT_EQ(c.table[20], 60);
    EXPECT_EQ(c.table[200], 10);
    EXPECT_EQ(c.table[201], 10);
    EXPECT_EQ(c.table[255], 10);
}

TEST(CurveChannel, PointsFarOutsideTheTableStayDefined)
{
    // Stored points may hold any int32: the walk visits 0..255 only and the
    // levels are clamped.
    CurveChannel c;
    c.points = {GPoint(INT32_MIN, INT32_MIN), GPoint(INT32_MAX, INT32_MAX)};
    c.recompute(CurveChannel::Linear);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(c.table[i], i) << i;  // the line has slope 1 through (0, 0)
    // Entries before the first x take 7 and those after the last x take 9; with the points
    // reversed each range covers the whole table, and 9 stands because the fill after the last
    // point comes second.
    c.points = {GPoint(INT32_MAX, 7), GPoint(INT32_MIN, 9)};  // unsorted: no segment, both clamps
    c.recompute(CurveChannel::Linear);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(c.table[i], 9) << i;
    // The entries still hold 9 from the step before. Samples about two entries apart skip some of
    // them; the ones reached get 0, since for x from 0 up y is 0 or less and is clamped.
    c.points = {GPoint(-1000, 300), GPoint(1000, -300)};
    c.recompute(CurveChannel::Spline);  // y = -0.3 x, about two entries a sample
    EXPECT_EQ(c.table[0], 0);
    EXPECT_EQ(c.table[255], 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(c.table[i] == 0 || c.table[i] == 9) << i;  // unreached entries keep theirs
}

TEST(CurveChannel, RecordRoundTrip)
{
    CurveChannel a(1);
    a.points = {GPoint(0, 5), GPoint(60, 90), GPoint(255, 240)};
    a.recompute(CurveChannel::Spline);
    a.table[0] = 77;  // a hand-drawn entry: the record keeps the table as it is
    // 256 table bytes, 4 for the count and 3 points of 8 bytes give 284; the 5 spare bytes let
    // tell() show that nothing more is written.
    uint8_t block[260 + 24 + 5] = {};
    GMemStream out(block, sizeof block, 1);
    ASSERT_TRUE(a.write(out));
    EXPECT_EQ(out.tell(), 284);
    CurveChannel b(3);
    GMemStream in(block, sizeof block, 0);
    ASSERT_TRUE(b.read(in));
    EXPECT_EQ(std::memcmp(a.table, b.table, 256), 0);
    ASSERT_EQ(b.points.count(), 3);
    EXPECT_EQ(b.points[1].x, 60);
    EXPECT_EQ(b.points[1].y, 90);
    // The channel number is not taken from the record: b keeps its own.
    EXPECT_EQ(b.channel, 3);

    // 270 bytes have room for the table, the count and one point of the three, so the write has to
    // fail.
    uint8_t small[270];
    GMemStream shortOut(small, sizeof small, 1);
    EXPECT_FALSE(a.write(shortOut));
}

TEST(CurveChannel, ReadsThatFail)
{
    uint8_t stored[256];
    for (int i = 0; i < 256; ++i)
        stored[i] = uint8_t(255 - i);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        bool taken;  // table and points replaced
        int points;
    };
    std::vector<uint8_t> three = record(stored, 3, {0, 0, 100, 50, 255});  // third point incomplete
    std::vector<uint8_t> shortTable(stored, stored + 200);
    std::vector<uint8_t> shortCount = record(stored, 2, {});
    // 258 bytes end after two of the count's four.
    shortCount.resize(258);
    // A count of 0 or less, or one cut short, leaves the curve as it was. Once the count is
    // accepted the table is taken, and the points are replaced only if at least one is complete;
    // fewer points than promised still make read() return false.
    const Case cases[] = {
        {"n = 3, two complete points", three, false, true, 2},
        {"count 0", record(stored, 0, {0, 0, 255, 255}), false, false, 2},
        {"count -5", record(stored, -5, {}), false, false, 2},
        {"short table", shortTable, false, false, 2},
        {"short count", shortCount, false, false, 2},
        {"one point", record(stored, 1, {9, 9}), true, true, 1},
        {"n = 2, no complete point: the table only", record(stored, 2, {4}), false, true, 3},
    };
    for (const Case& c : cases) {
        CurveChannel ch;
        // Gives the curve three points and a table unlike both the identity and the stored one, so
        // what a read left alone can be told from what it replaced.
        ch.setWhitePoint(128);
        uint8_t before[256];
        std::memcpy(before, ch.table, 256);
        std::vector<uint8_t> bytes = c.bytes;
        GMemStream in(bytes.data(), int(bytes.size()), 0);
        EXPECT_EQ(ch.read(in), c.ok) << c.what;
        EXPECT_EQ(std::memcmp(ch.table, c.taken ? stored : before, 256), 0) << c.what;
        if (c.taken) {
            EXPECT_EQ(ch.points.count(), c.points) << c.what;
            if (c.points == 3) {
                EXPECT_EQ(ch.points[1].x, 128) << c.what;  // the white point's stay
            }
        } else {
            ASSERT_EQ(ch.points.count(), 3) << c.what;  // the white point's
            EXPECT_EQ(ch.points[1].x, 128) << c.what;
        }
    }
}

}  // namespace
