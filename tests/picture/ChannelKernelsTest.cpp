/*
 * Tests the kernels that blur, grow, shrink and measure one 8-bit channel. The kernels change
 * their buffer in place, so most tests keep the source and compare the result with a slow version
 * written from the definition, or with a rectangle worked out by hand. Progress goes to a
 * recording sink that is never passed to a kernel, so it has to exist before the call it observes.
 * Allocation failures last for the scope of their guard object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "ChannelKernels.h"
#include "PlatMemory.h"
#include "RecordingProgressSink.h"

namespace {

// A given seed yields the same bytes on every run, so a failing case can be repeated.
std::vector<uint8_t> randomBytes(std::size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v)
        b = uint8_t(rng());
    return v;
}

// The blur as its definition reads, one pixel at a time: for every column k
// of the window the vertical sum over the taps, weighted by the tap of k, in
// the kernel's order; values outside the map are 0.
std::vector<uint8_t> blurByDefinition(const std::vector<uint8_t>& v, int w, int h, int r)
{
    const GaussTaps k = gaussTaps(r);
    // Coordinates are 64-bit and checked before the index is formed, so a window may hang far
    // outside the map.
    auto value = [&](int64_t x, int64_t y) { return x < 0 || y < 0 || x >= w || y >= h ? 0 : v[y * w + x]; };
    std::vector<uint8_t> out(v.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0.0;
            for (int64_t c = int64_t(x) - r; c <= int64_t(x) + r; ++c) {
                double column = 0.0;
                for (int i = 0; i < 2 * r + 1; ++i)
                    column += k.taps[std::size_t(i)] * value(c, int64_t(y) - r + i);
                // c - x + r turns the window column into a tap index: for r = 2 and x = 0, c runs
                // from -2 to 2 and the index from 0 to 4.
                sum += column * k.taps[std::size_t(c - x + r)];
            }
            // Divides by the weight of the whole window, even at a border, then drops the
            // fraction.
            out[std::size_t(y * w + x)] = uint8_t(sum / (k.sum * k.sum));
        }
    return out;
}

// The square filter as its definition reads: the extreme over the window
// clamped into the map; shrinking gives 0 wherever the window was clamped.
std::vector<uint8_t> growByDefinition(const std::vector<uint8_t>& v, int w, int h, int amount)
{
    const int a = amount < 0 ? -amount : amount;
    std::vector<uint8_t> out(v.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool clipped = y - a < 0 || y + a >= h || x - a < 0 || x + a >= w;
            // Starts from the value that can't win: 0 for a maximum, 255 for a minimum.
            int result = amount > 0 ? 0 : 255;
            for (int yy = std::max(0, y - a); yy <= std::min(h - 1, y + a); ++yy)
                for (int xx = std::max(0, x - a); xx <= std::min(w - 1, x + a); ++xx)
                    result = amount > 0 ? std::max<int>(result, v[std::size_t(yy * w + xx)])
                                        : std::min<int>(result, v[std::size_t(yy * w + xx)]);
            out[std::size_t(y * w + x)] = uint8_t(amount < 0 && clipped ? 0 : result);
        }
    return out;
}

// Accepts a list that opens and closes with (0, 100) and whose percents in between are multiples
// of 5 that never fall. The size check comes first because front() and back() need a non-empty
// list. The closing call is left out of the loop, since its return to 0 would count as a fall.
bool percentsAreSteps(const std::vector<std::pair<int, int>>& calls)
{
    if (calls.size() < 2 || calls.front() != std::make_pair(0, 100) || calls.back() != std::make_pair(0, 100))
        return false;
    for (std::size_t i = 1; i + 1 < calls.size(); ++i)
        if (calls[i].second != 100 || calls[i].first % 5 != 0 || calls[i].first < calls[i - 1].first)
            return false;
    return true;
}

}  // namespace

TEST(GaussTaps, SampleTheLeftEdgesOfTheirParts)
{
    const GaussTaps k = gaussTaps(1);
    ASSERT_EQ(k.taps.size(), 3u);
    // Entries 0, 341 and 682 of the table: x = -3.3, -1.102..., 1.095...
    EXPECT_NEAR(k.taps[0], 0.00068720558, 1e-11);
    EXPECT_NEAR(k.taps[1], 0.08670509288, 1e-11);
    EXPECT_NEAR(k.taps[2], 0.08732139816, 1e-11);
    EXPECT_DOUBLE_EQ(k.sum, k.taps[0] + k.taps[1] + k.taps[2]);
    // A radius r has 2r + 1 taps, so 200 gives 401, but radius 0 gives none rather than one.
    EXPECT_EQ(gaussTaps(200).taps.size(), 401u);
    EXPECT_TRUE(gaussTaps(0).taps.empty());
}

TEST(BlurChannel, MatchesItsDefinition)
{
    // Radii past 127 are where a ring of 256 column sums would collide.
    struct Case {
        // Radii 127 and 128 need windows of 255 and 257 columns, either side of 256. In 3x40 with
        // 6, 1x1 with 3 and 5x4 with the largest radius, the window overhangs the map on both
        // sides at once.
        int w, h, r;
    } cases[] = {{7, 5, 1}, {16, 11, 2}, {23, 9, 5}, {3, 40, 6}, {1, 1, 3}, {300, 2, 127}, {300, 2, 128},
                 {320, 3, 150}, {5, 4, kMaxBlurRadius}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> source = randomBytes(std::size_t(c.w * c.h), uint32_t(c.w * 131 + c.r));
        std::vector<uint8_t> bytes = source;
        ASSERT_TRUE(blurChannel(bytes.data(), GSize(c.w, c.h), 1, 0, c.r, false));
        EXPECT_EQ(bytes, blurByDefinition(source, c.w, c.h, c.r)) << c.w << "x" << c.h << " r " << c.r;
    }
}

TEST(BlurChannel, WhiteStaysWhiteInsideAndDarkensAtTheBorder)
{
    std::vector<uint8_t> bytes(20 * 20, 255);
    ASSERT_TRUE(blurChannel(bytes.data(), GSize(20, 20), 1, 0, 2, false));
    // With radius 2, pixels 2 to 17 have their whole window inside. 254 is allowed because a
    // quotient just under 255 loses its fraction.
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 18; ++x)
            EXPECT_GE(bytes[std::size_t(y * 20 + x)], 254) << x << "," << y;
    // The taps lean right: the last tap (0.022) weighs more than the first
    // (0.0007), so the right and bottom borders darken more.
    const uint8_t* row = bytes.data() + 10 * 20;
    // Row 10 is far from the top and bottom, so only the sides matter here. Column 18 loses the
    // last tap and column 19 the last two; the corners lose taps on both axes and are darker
    // still.
    EXPECT_LT(row[0], row[10]);
    EXPECT_LT(row[18], row[10]);
    EXPECT_LT(row[19], row[18]);
    EXPECT_LT(bytes[19 * 20 + 19], row[19]);
    EXPECT_LT(bytes[0], row[0]);
}

TEST(BlurChannel, ALaneOfFourByteTouchesOnlyItsBytes)
{
    const int w = 9, h = 6;
    const std::vector<uint8_t> source = randomBytes(std::size_t(w * h * 4), 7);
    std::vector<uint8_t> lane(std::size_t(w * h));
    // Copies byte 3 of each pixel into a channel of its own, so that the definition, which knows
    // no pixel step, can give the expected lane.
    for (int i = 0; i < w * h; ++i)
        lane[std::size_t(i)] = source[std::size_t(i * 4 + 3)];
    std::vector<uint8_t> bytes = source;
    ASSERT_TRUE(blurChannel(bytes.data(), GSize(w, h), 4, 3, 2, false));
    const std::vector<uint8_t> want = blurByDefinition(lane, w, h, 2);
    for (int i = 0; i < w * h; ++i) {
        EXPECT_EQ(bytes[std::size_t(i * 4 + 3)], want[std::size_t(i)]);
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(bytes[std::size_t(i * 4 + b)], source[std::size_t(i * 4 + b)]);
    }
}

TEST(BlurChannel, RadiusBelowOneAndFailures)
{
    const std::vector<uint8_t> source = randomBytes(60, 3);
    std::vector<uint8_t> bytes = source;
    RecordingProgressSink sink;
    // A radius below 1 succeeds without touching the bytes or reporting progress, even when asked
    // to. One above kMaxBlurRadius is refused.
    EXPECT_TRUE(blurChannel(bytes.data(), GSize(10, 6), 1, 0, 0, true));
    EXPECT_TRUE(blurChannel(bytes.data(), GSize(10, 6), 1, 0, -4, true));
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_FALSE(blurChannel(bytes.data(), GSize(10, 6), 1, 0, kMaxBlurRadius + 1, false));
    {
        // The failed call must leave both the bytes and the sink as they were, so the blur has to
        // get its memory before it writes or reports anything.
        plat::ScopedAllocationFailure failing;
        EXPECT_FALSE(blurChannel(bytes.data(), GSize(10, 6), 1, 0, 2, true));
    }
    EXPECT_EQ(bytes, source);
    EXPECT_TRUE(sink.calls.empty());
}

TEST(BlurChannel, ShowsProgressWhenAsked)
{
    std::vector<uint8_t> bytes(40 * 40, 100);
    RecordingProgressSink sink;
    ASSERT_TRUE(blurChannel(bytes.data(), GSize(40, 40), 1, 0, 2, false));
    EXPECT_TRUE(sink.calls.empty());
    ASSERT_TRUE(blurChannel(bytes.data(), GSize(40, 40), 1, 0, 2, true));
    // Forty rows step by 2.5 %, so every second row reports, from 0 to 95: 20 calls between the
    // opening and the closing one.
    EXPECT_TRUE(percentsAreSteps(sink.calls));
    // Rows 0, 2, 4, ... of 40 are the multiples of 5 %.
    EXPECT_EQ(sink.calls.size(), 1u + 20u + 1u);
}

TEST(GrowChannel, SquaresAndBands)
{
    // A dot in the middle of 11 sits at 5 and grows by 2 to cover 3 to 7, so the exclusive right
    // edge is 8. Shrinking a full 10 by 4 leaves pixels 4 and 5; by 5 the window is 11 wide, fits
    // nowhere and leaves nothing.
    struct Case {
        int size;
        bool full;  // all 255, else one 255 in the middle
        int amount;
        ClipRect want;
    } cases[] = {
        {11, false, 2, ClipRect(3, 3, 8, 8)},
        {10, true, -2, ClipRect(2, 2, 8, 8)},
        {10, true, -4, ClipRect(4, 4, 6, 6)},
        {10, true, -5, ClipRect()},
        {10, true, -kMaxBlurRadius, ClipRect()},
        {11, false, kMaxBlurRadius, ClipRect(0, 0, 11, 11)},
        // Windows wider than 199 columns, where a ring of 200 would collide.
        {301, false, 120, ClipRect(30, 30, 271, 271)},
        {300, true, -120, ClipRect(120, 120, 180, 180)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(std::size_t(c.size * c.size), c.full ? 255 : 0);
        if (!c.full)
            bytes[std::size_t((c.size / 2) * c.size + c.size / 2)] = 255;
        ASSERT_TRUE(growChannel(bytes.data(), GSize(c.size, c.size), c.amount));
        const GSize size(c.size, c.size);
        EXPECT_EQ(nonZeroBounds(bytes.data(), size, 1, 0), c.want) << c.size << " by " << c.amount;
        // The bounds alone would miss holes. As many 255s as the rectangle has pixels means that
        // it is solid.
        const int64_t selected = std::count(bytes.begin(), bytes.end(), 255);
        EXPECT_EQ(selected, int64_t(c.want.right - c.want.left) * (c.want.bottom - c.want.top));
    }
}

TEST(GrowChannel, MatchesItsDefinition)
{
    const int w = 13, h = 9;
    const std::vector<uint8_t> source = randomBytes(std::size_t(w * h), 11);
    // From 5 on, the window is at least 11 tall in a map of 9 rows, so shrinking clears
    // everything. At 0 the window is one pixel, and the definition returns the source.
    for (int amount = -7; amount <= 7; ++amount) {
        std::vector<uint8_t> bytes = source;
        ASSERT_TRUE(growChannel(bytes.data(), GSize(w, h), amount));
        EXPECT_EQ(bytes, growByDefinition(source, w, h, amount)) << amount;
    }
}

TEST(GrowChannel, ZeroProgressAndFailure)
{
    const std::vector<uint8_t> source = randomBytes(30 * 30, 5);
    std::vector<uint8_t> bytes = source;
    RecordingProgressSink sink;
    EXPECT_TRUE(growChannel(bytes.data(), GSize(30, 30), 0));
    EXPECT_TRUE(sink.calls.empty());
    {
        plat::ScopedAllocationFailure failing;
        EXPECT_FALSE(growChannel(bytes.data(), GSize(30, 30), 3));
    }
    EXPECT_EQ(bytes, source);
    // growChannel has no progress argument and reports on its own. The sink is still empty here,
    // so the list holds this call alone.
    ASSERT_TRUE(growChannel(bytes.data(), GSize(30, 30), -3));
    EXPECT_TRUE(percentsAreSteps(sink.calls));
}

TEST(NonZeroBounds, ReadsOneLaneOfFour)
{
    // The other three lanes are full, so reading the wrong byte would give the whole map instead
    // of an empty rectangle.
    std::vector<uint8_t> bytes(5 * 3 * 4, 0xFF);
    for (int i = 0; i < 15; ++i)
        bytes[std::size_t(i * 4 + 3)] = 0;
    EXPECT_EQ(nonZeroBounds(bytes.data(), GSize(5, 3), 4, 3), ClipRect());
    // Sets pixels (1, 2) and (3, 1) to the smallest non-zero value. Together they span columns 1
    // to 3 and rows 1 to 2, which is 1, 1, 4, 3 with exclusive ends.
    bytes[(2 * 5 + 1) * 4 + 3] = 1;
    bytes[(1 * 5 + 3) * 4 + 3] = 1;
    EXPECT_EQ(nonZeroBounds(bytes.data(), GSize(5, 3), 4, 3), ClipRect(1, 1, 4, 3));
    EXPECT_EQ(nonZeroBounds(bytes.data(), GSize(5, 3), 4, 0), ClipRect(0, 0, 5, 3));
}
