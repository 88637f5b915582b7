#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "MixOp.h"
#include "PixMapARGB32.h"

// The whole grid of operations against the formulas is the numpy check in
// tests/devtools/check_mix.py; here the rules worth naming one by one.

namespace {

constexpr uint32_t argbOf(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// Every pixel of a 1 x n map from the values.
PixMapARGB32 mapOf(const std::vector<uint32_t>& values)
{
    return PixMapARGB32(values.data(), int(values.size()), 1);
}

// PixMapARGB32::mix of one pixel pair over the whole map.
uint32_t mixOne(uint32_t lower, uint32_t upper, MixOp op, int transparency, const uint8_t* mask = nullptr)
{
    PixMapARGB32 l = mapOf({lower}), u = mapOf({upper}), out = mapOf({0});
    out.mix(l, u, mask, transparency, op, 0, 0, 1, 1);
    return out.argb()[0];
}

struct ChannelCase {
    MixOp op;
    uint32_t lower, upper, mixed;  // 0x00RRGGBB
};

const ChannelCase kChannelCases[] = {
    {mixop::Normal, 0x102030, 0xC86414, 0xC86414},
    {mixop::Addition, 0xC8C800, 0x64FF00, 0xFFFF00},
    {mixop::Subtraction, 0xC86400, 0x64C805, 0x640000},
    {mixop::Multiply, 0xC8FF00, 0x64FF80, 0x4EFF00},  // 200 * 100 / 255 = 78
    {mixop::Divide, 0xC8C8C8, 0x640000, 0x02C8C8},   // unscaled; U = 0 keeps L
    {mixop::Difference, 0xC86400, 0x64C800, 0x646400},
    {mixop::Invert, 0x123456, 0x0080FF, 0xFF7F00},   // L is not used
    {mixop::And, 0xF0F00F, 0x3C3CFF, 0x30300F},
    {mixop::Or, 0xF0F00F, 0x3C3C00, 0xFCFC0F},
    {mixop::Xor, 0xF0F00F, 0x3C3CFF, 0xCCCCF0},
    {mixop::Red, 0x112233, 0xAABBCC, 0xAA2233},
    {mixop::Green, 0x112233, 0xAABBCC, 0x11BB33},
    {mixop::Blue, 0x112233, 0xAABBCC, 0x1122CC},
    {19, 0x112233, 0xAABBCC, 0xAABBCC},              // unknown codes act as Normal
    {200, 0x112233, 0xAABBCC, 0xAABBCC},
};

TEST(MixOp, ChannelOperationsInAllThreeRoutines)
{
    for (const ChannelCase& c : kChannelCases) {
        SCOPED_TRACE(int(c.op));
        // An opaque upper colour at 0 % gives the operation's result exactly.
        EXPECT_EQ(mixColors(0xFF000000 | c.lower, 0xFF000000 | c.upper, c.op, 0), c.mixed);
        EXPECT_EQ(mixColorsWithAlpha(0x80000000 | c.lower, 0xFF000000 | c.upper, c.op, 0), 0xFF000000 | c.mixed);
        // The image mix takes the upper alpha.
        EXPECT_EQ(mixOne(0x10000000 | c.lower, 0x7F000000 | c.upper, c.op, 0), 0x7F000000 | c.mixed);
    }
}

TEST(MixOp, ComparingModesBreakTiesDifferently)
{
    // The largest channels tie at 200.
    const uint32_t L = argbOf(255, 10, 200, 30), U = argbOf(255, 200, 10, 30);
    for (MixOp op : {mixop::Lighter, mixop::Darker}) {
        EXPECT_EQ(mixOne(L, U, op, 0), L) << int(op);
        EXPECT_EQ(mixColors(L, U, op, 0), U & 0xFFFFFF) << int(op);
    }
    const uint32_t bright = argbOf(255, 0, 0, 201);
    EXPECT_EQ(mixOne(L, bright, mixop::Lighter, 0), bright);
    EXPECT_EQ(mixOne(L, bright, mixop::Darker, 0), L);
    EXPECT_EQ(mixColors(L, bright, mixop::Darker, 0), L & 0xFFFFFF);
}

TEST(MixOp, HsvResultsAreTruncatedAfterTimes255)
{
    // Hue and saturation of (0, 51, 153) at value 1 give green 84.99998,
    // which truncates to 84.
    EXPECT_EQ(mixColors(0xFF0000, 0xFF003399, mixop::Color, 0), 0x0054FFu);
    EXPECT_EQ(mixColors(0x808080, 0xFFFFFFFF, mixop::Value, 0), 0xFFFFFFu);
    // A grey upper colour has saturation 0: colour and saturation modes make
    // the lower colour grey at its own value.
    EXPECT_EQ(mixColors(0xFF0000, 0xFF404040, mixop::Color, 0), 0xFFFFFFu);
    EXPECT_EQ(mixColors(0x000000, 0xFF0000FF, mixop::Hue, 0), 0x000000u);
    // Pure hues move exactly: the hue of blue with red's saturation and value.
    EXPECT_EQ(mixColors(0xFF0000, 0xFF0000FF, mixop::Hue, 0), 0x0000FFu);
}

TEST(MixOp, TransparencyWeighsEveryByteOfTheImageMix)
{
    // (128 * 200 + 128 * 100) >> 8 = 150, alpha alike.
    EXPECT_EQ(mixOne(argbOf(100, 100, 100, 100), argbOf(200, 200, 200, 200), mixop::Normal, 50),
              argbOf(150, 150, 150, 150));
    const uint32_t L = argbOf(10, 1, 2, 3);
    EXPECT_EQ(mixOne(L, argbOf(200, 200, 200, 200), mixop::Addition, 100), L);
    // 37 % is f = 94: (162 * 255 + 94 * 0) >> 8 = 161.
    EXPECT_EQ(mixOne(0, 0xFFFFFFFF, mixop::Normal, 37), 0xA1A1A1A1u);
}

TEST(MixOp, MaskBlendsTheColourBackButNotTheAlpha)
{
    const uint8_t half = 128;
    // k = 127: 255 + ((0 - 255) * 127 >> 8) = 128, alpha from U.
    EXPECT_EQ(mixOne(argbOf(0, 0, 0, 0), argbOf(255, 255, 255, 255), mixop::Normal, 0, &half),
              argbOf(255, 128, 128, 128));
    // L above the result: 0 + (255 * 127 >> 8) = 126.
    EXPECT_EQ(mixOne(argbOf(9, 255, 255, 255), argbOf(7, 0, 0, 0), mixop::Normal, 0, &half),
              argbOf(7, 126, 126, 126));
    // A mask byte of 0 keeps the lower pixel whole, whatever the transparency.
    const uint8_t off = 0;
    const uint32_t L = argbOf(3, 4, 5, 6);
    for (int t : {0, 37, 100})
        EXPECT_EQ(mixOne(L, argbOf(255, 200, 100, 50), mixop::Difference, t, &off), L) << t;
}

TEST(MixOp, ColourMixesWeighByTheUpperAlpha)
{
    const uint32_t L = 0xAA204080, U = 0xFFC06010;
    const uint32_t M = mixColors(L, U, mixop::Addition, 0);
    EXPECT_EQ(M, 0xE0A090u);
    // The lower top byte is ignored.
    EXPECT_EQ(mixColors(L & 0xFFFFFF, U, mixop::Addition, 0), M);
    EXPECT_EQ(mixColors(L, U, mixop::Addition, 100), L & 0xFFFFFF);
    // A transparent upper colour: (M + 255 L) / 256 per channel.
    EXPECT_EQ(mixColors(L, U & 0xFFFFFF, mixop::Addition, 0),
              uint32_t((0xE0 + 255 * 0x20) / 256 << 16 | (0xA0 + 255 * 0x40) / 256 << 8 | (0x90 + 255 * 0x80) / 256));
    // Alpha 128 counts as 129: H = 255 - (255 * 129 >> 8) = 127.
    EXPECT_EQ(mixColors(0x000000, 0x80FFFFFF, mixop::Normal, 0), uint32_t(((255 * 256 - 255 * 127) >> 8) * 0x010101));
}

TEST(MixOp, CombinedAlphaIgnoresTheTransparency)
{
    struct {
        uint32_t la, ua, want;
    } const cases[] = {{0, 0, 1}, {255, 0, 255}, {255, 77, 255}, {0, 255, 255}, {128, 128, 192}};
    for (const auto& c : cases)
        for (int t : {0, 37, 100})
            EXPECT_EQ(mixColorsWithAlpha(c.la << 24 | 0x123456, c.ua << 24 | 0x654321, mixop::Multiply, t) >> 24,
                      c.want)
                << c.la << " " << c.ua << " " << t;
}

TEST(MixOp, RectangleIsClippedToTheMap)
{
    struct {
        int left, top, right, bottom;
        ClipRect changed;
    } const cases[] = {
        {-10, -10, 5, 5, ClipRect(0, 0, 5, 5)},
        {100, 0, 200, 10, ClipRect()},
        {0, 100, 10, 200, ClipRect()},
        {-5, -5, -1, 10, ClipRect()},
        {90, 95, 1000, 1000, ClipRect(90, 95, 100, 100)},
        {7, 7, 3, 9, ClipRect()},
    };
    PixMapARGB32 lower(GSize(100, 100)), upper(GSize(100, 100));
    lower.fill(GColor(0, 0, 0, 0));
    upper.fill(GColor(255, 255, 255, 255));
    for (const auto& c : cases) {
        PixMapARGB32 out(GSize(100, 100));
        out.fill(GColor(1, 2, 3, 4));
        out.mix(lower, upper, nullptr, 0, mixop::Normal, c.left, c.top, c.right, c.bottom);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(out.argb()[y * 100 + x], c.changed.contains(GPoint(x, y)) ? 0xFFFFFFFFu : 0x04010203u)
                    << c.left << "," << c.top << "," << c.right << "," << c.bottom << " at " << x << "," << y;
    }
}

TEST(MixOp, MixMayWriteIntoEitherInput)
{
    std::vector<uint32_t> l, u, m;
    std::vector<uint8_t> mask;
    for (uint32_t i = 0; i < 64; ++i) {
        l.push_back(i * 0x01030507u + 0x10203040u);
        u.push_back(i * 0x07050301u ^ 0xA5C3E187u);
        mask.push_back(uint8_t(i * 37));
    }
    for (int op = 0; op < mixop::Count; ++op) {
        const PixMapARGB32 lower = mapOf(l), upper = mapOf(u);
        PixMapARGB32 out = mapOf(l), inLower = mapOf(l), inUpper = mapOf(u);
        out.mix(lower, upper, mask.data(), 37, MixOp(op), 0, 0, 64, 1);
        inLower.mix(inLower, upper, mask.data(), 37, MixOp(op), 0, 0, 64, 1);
        inUpper.mix(lower, inUpper, mask.data(), 37, MixOp(op), 0, 0, 64, 1);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(inLower.argb()[i], out.argb()[i]) << op << " " << i;
            ASSERT_EQ(inUpper.argb()[i], out.argb()[i]) << op << " " << i;
        }
    }
}

TEST(MixOp, StampClipsToThisMapAndMixesWithAlpha)
{
    std::vector<uint32_t> src;
    for (uint32_t i = 0; i < 12; ++i)
        src.push_back(i * 0x15263748u);
    const PixMapARGB32 source(src.data(), 4, 3);
    for (const GPoint at : {GPoint(-2, -1), GPoint(3, 2), GPoint(0, 0), GPoint(-4, 0), GPoint(5, 0)}) {
        std::vector<uint32_t> dst;
        for (uint32_t i = 0; i < 25; ++i)
            dst.push_back(0x80402010u + i * 0x01010101u);
        PixMapARGB32 map(dst.data(), 5, 5);
        map.stamp(source, at, 37, mixop::Difference);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const int sx = x - at.x, sy = y - at.y;
                const uint32_t before = dst[size_t(y * 5 + x)];
                const uint32_t want = sx >= 0 && sx < 4 && sy >= 0 && sy < 3
                                          ? mixColorsWithAlpha(before, src[size_t(sy * 4 + sx)], mixop::Difference, 37)
                                          : before;
                ASSERT_EQ(map.argb()[y * 5 + x], want) << at.x << "," << at.y << " at " << x << "," << y;
            }
    }
}

}  // namespace

namespace {

// The vector passes over a long row against the same pixels mixed one at a
// time (too short for any vector, so through the byte loops): every
// operation, with and without a mask and a transparency, into a third map
// and in place over either input. 1005 pixels are two blocks of the block
// loop, the second 493 long: eight-pixel vectors, then four, then one. The
// rows also start a few pixels in, so that the vector passes meet every
// phase of the target against the 32-byte boundaries.
TEST(MixOp, LongRowsMixAsPixelsOneByOne)
{
    constexpr int kCount = 1005;
    std::vector<uint32_t> l(kCount), u(kCount);
    std::vector<uint8_t> mask(kCount);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < kCount; ++i) {
        l[size_t(i)] = next() ^ (i % 7 == 0 ? 0xFFFFFFFFu : 0u);
        u[size_t(i)] = next() & (i % 11 == 0 ? 0x00FFFFFFu : 0xFFFFFFFFu);
        const uint32_t m = next() >> 24;
        mask[size_t(i)] = uint8_t(i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : m);
    }
    for (int start : {0, 1, 3, 6})
        for (int op = 0; op < mixop::Count; ++op)
            for (bool masked : {false, true})
                for (int transparency : {0, 37, 100}) {
                    const uint8_t* m = masked ? mask.data() + start : nullptr;
                    const int n = kCount - start;
                    std::vector<uint32_t> one(kCount);
                    for (int i = start; i < kCount; ++i)
                        mixPixels(&one[size_t(i)], &l[size_t(i)], &u[size_t(i)], m ? m + (i - start) : nullptr, 1,
                                  MixOp(op), transparency);
                    std::vector<uint32_t> row(kCount), inLower = l, inUpper = u;
                    mixPixels(row.data() + start, l.data() + start, u.data() + start, m, n, MixOp(op), transparency);
                    mixPixels(inLower.data() + start, inLower.data() + start, u.data() + start, m, n, MixOp(op),
                              transparency);
                    mixPixels(inUpper.data() + start, l.data() + start, inUpper.data() + start, m, n, MixOp(op),
                              transparency);
                    for (int i = start; i < kCount; ++i) {
                        ASSERT_EQ(row[size_t(i)], one[size_t(i)])
                            << op << (masked ? " masked " : " ") << transparency << " at " << i << " from " << start;
                        ASSERT_EQ(inLower[size_t(i)], one[size_t(i)]) << op << " in place over the lower, at " << i;
                        ASSERT_EQ(inUpper[size_t(i)], one[size_t(i)]) << op << " in place over the upper, at " << i;
                    }
                }
}

// A Normal mix over a rectangle of a picture larger than the cache (which
// takes its own path) against the same rows mixed one by one, in place over
// the lower image and into a third map, for the codes that act as Normal,
// with and without a transparency, on rows that start off a 16-byte line.
TEST(MixOp, NormalMixOfALargePictureEqualsItsRows)
{
    constexpr int kW = 2051, kH = 1100;  // over 8 MB
    std::vector<uint32_t> l(size_t(kW) * kH), u(l.size());
    std::mt19937 random(31);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = uint32_t(random());
        u[i] = uint32_t(random());
    }
    const PixMapARGB32 lower(l.data(), kW, kH), upper(u.data(), kW, kH);
    for (MixOp op : {mixop::Normal, MixOp(19), MixOp(200)})
        for (int transparency : {0, -5, 1, 37}) {
            std::vector<uint32_t> want = l;
            for (int y = 3; y < kH - 2; ++y)
                mixPixels(want.data() + size_t(y) * kW + 1, l.data() + size_t(y) * kW + 1,
                          u.data() + size_t(y) * kW + 1, nullptr, kW - 4, op, transparency);
            PixMapARGB32 inPlace(l.data(), kW, kH);
            inPlace.mix(inPlace, upper, nullptr, transparency, op, 1, 3, kW - 3, kH - 2);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), inPlace.argb())) << int(op) << " " << transparency;
            PixMapARGB32 third(l.data(), kW, kH);
            third.mix(lower, upper, nullptr, transparency, op, 1, 3, kW - 3, kH - 2);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), third.argb())) << int(op) << " " << transparency;
        }
}

// The colour mixes over runs of every length, in place over either input or
// into a third buffer, against the same mix one pixel at a time; the
// transparencies include those outside 0..100 and the codes those past the
// last operation.
TEST(MixOp, ColourMixRunsEqualTheirPixelsOneByOne)
{
    std::mt19937 random(7);
    std::vector<uint32_t> lower(1000), upper(1000);
    for (size_t i = 0; i < lower.size(); ++i) {
        lower[i] = random();
        const uint32_t a = i % 5 == 0 ? 0u : i % 5 == 1 ? 255u : random() >> 24;
        upper[i] = (random() & 0xFFFFFFu) | a << 24;
    }
    for (int op = 0; op <= mixop::Count + 1; ++op)
        for (int transparency : {0, 1, 40, 50, 99, 100, -3, 140}) {
            std::vector<uint32_t> into(lower.size()), inLower = lower, inUpper = upper, withAlpha(lower.size());
            for (size_t at = 0; at < lower.size();) {
                const int n = int(std::min<size_t>(lower.size() - at, 1 + (at * 7) % 61));
                mixColorsPixels(into.data() + at, lower.data() + at, upper.data() + at, n, MixOp(op), transparency);
                mixColorsPixels(inLower.data() + at, inLower.data() + at, upper.data() + at, n, MixOp(op),
                                transparency);
                mixColorsPixels(inUpper.data() + at, lower.data() + at, inUpper.data() + at, n, MixOp(op),
                                transparency);
                mixColorsWithAlphaPixels(withAlpha.data() + at, lower.data() + at, upper.data() + at, n, MixOp(op),
                                         transparency);
                at += size_t(n);
            }
            for (size_t i = 0; i < lower.size(); ++i) {
                const uint32_t one = mixColors(lower[i], upper[i], MixOp(op), transparency);
                ASSERT_EQ(into[i], one) << "op " << op << " transparency " << transparency << " pixel " << i;
                ASSERT_EQ(inLower[i], one) << "op " << op << " in place over the lower, pixel " << i;
                ASSERT_EQ(inUpper[i], one) << "op " << op << " in place over the upper, pixel " << i;
                ASSERT_EQ(withAlpha[i], mixColorsWithAlpha(lower[i], upper[i], MixOp(op), transparency))
                    << "op " << op << " with alpha, pixel " << i;
            }
        }
}

}  // namespace
