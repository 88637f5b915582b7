#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PixMapARGB32.h"
#include "PixTransform.h"
#include "PlatMemory.h"
#include "ProgressListener.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A map whose pixels are the given values (0xAARRGGBB), row by row.
PixMapARGB32 mapOf(int width, int height, const std::vector<uint32_t>& values)
{
    PixMapARGB32 map(GSize(width, height));
    for (std::size_t i = 0; i < values.size(); ++i)
        map.argb()[i] = values[i];
    return map;
}

// Pixel (x, y) of a width-wide map holds 0xFF000000 | y << 12 | x.
PixMapARGB32 numbered(int width, int height)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            v.push_back(0xFF000000u | uint32_t(y) << 12 | uint32_t(x));
    return mapOf(width, height, v);
}

std::vector<uint32_t> valuesOf(const PixMapARGB32& map)
{
    return std::vector<uint32_t>(map.argb(), map.argb() + int64_t(map.width()) * map.height());
}

class RecordingSink : public ProgressSink {
public:
    RecordingSink() : m_previous(setProgressSink(this)) {}
    ~RecordingSink() override { setProgressSink(m_previous); }
    void showProgress(int done, int total) override { calls.push_back(done * 1000 + total); }
    std::vector<int> calls;

private:
    ProgressSink* m_previous;
};

enum { a = 0xA, b, c, d, e, f };

}  // namespace

// The 3 x 2 map (a b c) (d e f) through each lossless transform, as ARGB
// maps and through the kernels with one byte a pixel (the channel form).
TEST(PixTransform, TurnsAndFlipsOfASmallMap)
{
    struct Case {
        const char* name;
        std::function<bool(PixMap&)> op;
        std::function<void(uint8_t*, int, int, int)> kernelInPlace;
        bool turns;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"rotate90", [](PixMap& m) { return m.rotate90(); }, nullptr, true, {c, f, b, e, a, d}},
        {"rotateClockwise", [](PixMap& m) { return m.rotateClockwise(); }, nullptr, true, {d, a, e, b, f, c}},
        {"rotate180", [](PixMap& m) { return m.rotate180(); }, nullptr, false, {f, e, d, c, b, a}},
        {"flipHorizontal", [](PixMap& m) { return m.flipHorizontal(); }, mirrorRows, false, {c, b, a, f, e, d}},
        {"flipVertical", [](PixMap& m) { return m.flipVertical(); }, mirrorColumns, false, {d, e, f, a, b, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PixMapARGB32 map = mapOf(3, 2, {a, b, c, d, e, f});
        ASSERT_TRUE(k.op(map));
        EXPECT_EQ(map.size(), k.turns ? GSize(2, 3) : GSize(3, 2));
        EXPECT_EQ(valuesOf(map), k.expected);

        std::vector<uint8_t> plane = {a, b, c, d, e, f};
        std::vector<uint8_t> out(6);
        if (k.kernelInPlace) {
            k.kernelInPlace(plane.data(), 3, 2, 1);
            out = plane;
        } else if (k.turns) {
            turnQuarter(plane.data(), 3, 2, out.data(), 1, k.expected[0] == d);
        } else {
            continue;
        }
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), k.expected);
    }
}

// Larger than one tile of the turn kernel, and odd, so tile edges show.
TEST(PixTransform, QuarterTurnsOfALargeMapMoveEveryPixel)
{
    const int w = 131, h = 70;
    PixMapARGB32 ccw = numbered(w, h);
    PixMapARGB32 cw = numbered(w, h);
    ASSERT_TRUE(ccw.rotate90());
    ASSERT_TRUE(cw.rotateClockwise());
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x) {
            ASSERT_EQ(ccw.argb()[y * h + x], 0xFF000000u | uint32_t(x) << 12 | uint32_t(w - 1 - y));
            ASSERT_EQ(cw.argb()[y * h + x], 0xFF000000u | uint32_t(h - 1 - x) << 12 | uint32_t(y));
        }
    // Four quarter turns are the identity.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ccw.rotate90());
    EXPECT_EQ(valuesOf(ccw), valuesOf(numbered(w, h)));
}

TEST(PixTransform, FlipsOfAOnePixelWideMapAndOfAnOddHeight)
{
    PixMapARGB32 column = mapOf(1, 3, {a, b, c});
    EXPECT_TRUE(column.flipHorizontal());
    EXPECT_EQ(valuesOf(column), (std::vector<uint32_t>{a, b, c}));
    EXPECT_TRUE(column.flipVertical());
    EXPECT_EQ(valuesOf(column), (std::vector<uint32_t>{c, b, a}));
}

TEST(PixTransform, CropClampsTheRectangle)
{
    struct Case {
        ClipRect rect;
        GSize size;
        GPoint firstSource;  // the source pixel now at (0, 0)
    };
    const Case cases[] = {
        {ClipRect(-5, -5, 20, 20), GSize(10, 10), GPoint(0, 0)},
        {ClipRect(2, 3, 6, 5), GSize(4, 2), GPoint(2, 3)},
        {ClipRect(-3, 8, 4, 30), GSize(4, 2), GPoint(0, 8)},
        {ClipRect(5, 5, 5, 9), GSize(0, 4), GPoint(0, 0)},
    };
    for (const Case& k : cases) {
        PixMapARGB32 map = numbered(10, 10);
        ASSERT_TRUE(map.crop(k.rect));
        ASSERT_EQ(map.size(), k.size);
        for (int y = 0; y < k.size.height; ++y)
            for (int x = 0; x < k.size.width; ++x)
                ASSERT_EQ(map.argb()[y * k.size.width + x],
                          0xFF000000u | uint32_t(k.firstSource.y + y) << 12 | uint32_t(k.firstSource.x + x));
    }
    // An inverted rectangle is refused, the map kept.
    PixMapARGB32 map = numbered(10, 10);
    EXPECT_FALSE(map.crop(ClipRect(6, 2, 3, 8)));
    EXPECT_EQ(valuesOf(map), valuesOf(numbered(10, 10)));
}

TEST(PixTransform, CanvasPlacesTheContentByTheAnchor)
{
    const uint32_t fill = 0x80123456;
    struct Case {
        GSize size;
        int anchor;
        GPoint offset;  // where source pixel (0, 0) lands, possibly outside
    };
    const Case cases[] = {
        {GSize(20, 20), 4, GPoint(5, 5)},   {GSize(20, 20), 2, GPoint(0, 10)}, {GSize(4, 4), 4, GPoint(-3, -3)},
        {GSize(15, 13), 0, GPoint(0, 0)},   {GSize(15, 13), 1, GPoint(0, 1)},  {GSize(15, 13), 5, GPoint(2, 3)},
        {GSize(15, 13), 6, GPoint(5, 0)},   {GSize(15, 13), 8, GPoint(5, 3)},  {GSize(7, 12), 7, GPoint(-3, 1)},
        {GSize(3, 3), 8, GPoint(-7, -7)},   {GSize(10, 10), 4, GPoint(0, 0)},
        // Anchors outside 0..8 keep the top-left corner.
        {GSize(20, 20), 9, GPoint(0, 0)},   {GSize(20, 20), 255, GPoint(0, 0)}, {GSize(20, 20), -1, GPoint(0, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.anchor);
        PixMapARGB32 map = numbered(10, 10);
        GColor colour;
        colour.setARGB(fill);
        ASSERT_TRUE(map.resizeCanvas(k.size, k.anchor, colour));
        ASSERT_EQ(map.size(), k.size);
        for (int y = 0; y < k.size.height; ++y)
            for (int x = 0; x < k.size.width; ++x) {
                const int sx = x - k.offset.x, sy = y - k.offset.y;
                const bool inside = sx >= 0 && sx < 10 && sy >= 0 && sy < 10;
                ASSERT_EQ(map.argb()[y * k.size.width + x],
                          inside ? 0xFF000000u | uint32_t(sy) << 12 | uint32_t(sx) : fill);
            }
    }
    // The rule the picture shares: 100 x 100 to 201 x 151.
    EXPECT_EQ(canvasOffset(GSize(100, 100), GSize(201, 151), 4), GPoint(50, 25));
    EXPECT_EQ(canvasOffset(GSize(100, 100), GSize(201, 151), 8), GPoint(101, 51));
    EXPECT_EQ(canvasOffset(GSize(100, 100), GSize(201, 151), 9), GPoint(0, 0));
}

TEST(PixTransform, SizeChangesFailWithoutMemoryAndKeepTheMap)
{
    const std::pair<const char*, std::function<bool(PixMapARGB32&)>> ops[] = {
        {"rotate90", [](PixMapARGB32& m) { return m.rotate90(); }},
        {"rotateClockwise", [](PixMapARGB32& m) { return m.rotateClockwise(); }},
        {"crop", [](PixMapARGB32& m) { return m.crop(ClipRect(1, 1, 3, 2)); }},
        {"canvas", [](PixMapARGB32& m) { return m.resizeCanvas(GSize(9, 9), 4, GColor()); }},
        {"rotate", [](PixMapARGB32& m) { return m.rotate(false, 0.3, 0, 100, GColor()); }},
        {"rotate inner", [](PixMapARGB32& m) { return m.rotate(true, 0.3, 0, 100, GColor()); }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.first);
        PixMapARGB32 map = numbered(5, 3);
        {
            plat::ScopedAllocationFailure failing;
            EXPECT_FALSE(op.second(map));
        }
        EXPECT_EQ(map.size(), GSize(5, 3));
        EXPECT_EQ(valuesOf(map), valuesOf(numbered(5, 3)));
    }
}

TEST(PixTransform, RotationSizes)
{
    struct Case {
        GSize size;
        double angle;
        bool inner;
        GSize expected;
    };
    const Case cases[] = {
        {GSize(100, 50), kPi / 2, false, GSize(50, 100)},
        {GSize(100, 50), -kPi / 2, false, GSize(50, 100)},
        {GSize(1, 1), 0.7, false, GSize(1, 1)},
        {GSize(1, 1), 0.7, true, GSize(1, 1)},
        {GSize(1, 1), kPi / 2, true, GSize(1, 1)},
        // The bounding box of a 200 x 100 map at 45 degrees: 106.07 each way.
        {GSize(200, 100), kPi / 4, false, GSize(212, 212)},
        // The inner rectangle of 2:1 at 45 degrees: half size 47.14 x 23.57.
        {GSize(200, 100), kPi / 4, true, GSize(94, 47)},
        {GSize(200, 100), kPi / 2, true, GSize(100, 50)},
        {GSize(100, 200), kPi / 2, true, GSize(50, 100)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        EXPECT_EQ(planRotation(k.size, k.angle, k.inner).dstSize, k.expected);
        PixMapARGB32 map(k.size);
        ASSERT_TRUE(map.rotate(k.inner, k.angle, 0, 100, GColor()));
        EXPECT_EQ(map.size(), k.expected);
    }
}

TEST(PixTransform, RotationByZeroChangesNothingAndANonFiniteAngleIsRefused)
{
    PixMapARGB32 map = numbered(7, 4);
    EXPECT_TRUE(map.rotate(true, 0.0, 0, 100, GColor()));
    EXPECT_FALSE(map.rotate(false, std::nan(""), 0, 100, GColor()));
    EXPECT_FALSE(map.rotate(false, INFINITY, 0, 100, GColor()));
    EXPECT_EQ(valuesOf(map), valuesOf(numbered(7, 4)));
}

TEST(PixTransform, InnerSizeKeepsTheAspectAndTouchesTheTurnedEdges)
{
    const double w = 200, h = 100, angle = kPi / 4;
    const P2D half = rotatedInnerSize(200, 100, angle);
    EXPECT_NEAR(half.x / half.y, 2.0, 1e-12);
    // Turned back into the map's own frame, the rectangle's corners lie on
    // or inside its edges, and one corner touches one.
    double reach = 0;
    for (const P2D& k : {P2D(half.x, half.y), P2D(half.x, -half.y)}) {
        const double x = k.x * std::cos(angle) + k.y * std::sin(angle);
        const double y = -k.x * std::sin(angle) + k.y * std::cos(angle);
        reach = std::max({reach, std::fabs(x) / (w / 2), std::fabs(y) / (h / 2)});
    }
    EXPECT_NEAR(reach, 1.0, 1e-12);
}

// At exactly a right angle a portrait map gets its own aspect inside its
// turned self (the map scaled by H/W), not the landscape rule's rectangle,
// which would be larger than the turned map.
TEST(PixTransform, InnerSizeAtARightAngle)
{
    struct Case {
        int w, h;
        double angle;
        P2D half;
    };
    const Case cases[] = {
        {200, 100, kPi / 2, P2D(50, 25)},  {200, 100, 3 * kPi / 2, P2D(50, 25)}, {100, 200, kPi / 2, P2D(25, 50)},
        {100, 200, 3 * kPi / 2, P2D(25, 50)}, {100, 200, -kPi / 2, P2D(25, 50)}, {80, 80, kPi / 2, P2D(40, 40)},
        {200, 100, kPi, P2D(100, 50)},    {100, 200, 0.0, P2D(50, 100)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        const P2D half = rotatedInnerSize(k.w, k.h, k.angle);
        EXPECT_DOUBLE_EQ(half.x, k.half.x);
        EXPECT_DOUBLE_EQ(half.y, k.half.y);
    }
}

TEST(PixTransform, RotationSamplesAndFills)
{
    // The corners of the bounding box lie outside the turned map and take
    // the fill colour, bytes B, G, R, A from the colour's high bytes; the
    // middle keeps the map's colour.
    PixMapARGB32 map = mapOf(2, 2, {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080});
    ASSERT_TRUE(map.resizeCanvas(GSize(30, 20), 0, GColor(0x80, 0x80, 0x80, 0xFF)));
    ASSERT_TRUE(map.rotate(false, 0.3, 0, 100, GColor(1, 2, 3, 4)));
    const int mw = map.width(), mh = map.height();
    EXPECT_EQ(map.argb()[0], 0x04010203u);
    EXPECT_EQ(map.argb()[mw * mh - 1], 0x04010203u);
    EXPECT_EQ(map.argb()[(mh / 2) * mw + mw / 2], 0xFF808080u);

    // A plane of one value turned by a small angle keeps that value inside
    // and fades to the fill value (here also the channel's 0) at the edges.
    const int w = 40, h = 30;
    std::vector<uint8_t> src(size_t(w * h * 4), 200), channel(size_t(w * h), 100);
    const RotationPlan plan = planRotation(GSize(w, h), 0.2, false);
    const uint8_t zero[4] = {0, 0, 0, 0};
    std::vector<uint8_t> row(size_t(plan.dstSize.width) * 4), channelRow(size_t(plan.dstSize.width));
    const int32_t mid = plan.dstSize.height / 2;
    rotateRow(plan, src.data(), mid, row.data(), zero, channel.data(), channelRow.data());
    EXPECT_EQ(row[size_t(plan.dstSize.width / 2) * 4], 200);
    EXPECT_EQ(channelRow[size_t(plan.dstSize.width / 2)], 100);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(channelRow[0], 0);
    for (int32_t x = 0; x < plan.dstSize.width; ++x) {
        ASSERT_LE(row[size_t(x) * 4], 200);
        // The channel goes through the same samples and weights: its values
        // are half the colour's, and halving is exact in binary floats.
        ASSERT_EQ(channelRow[size_t(x)], row[size_t(x) * 4] / 2);
    }
}

TEST(PixTransform, RotationReportsProgressEveryFifthRow)
{
    RecordingSink sink;
    PixMapARGB32 map = numbered(20, 2);
    ASSERT_TRUE(map.rotate(false, kPi / 2, 10, 60, GColor()));
    ASSERT_EQ(map.height(), 20);
    // Rows 0, 5, 10, 15 of 20: 10 + row * 50 / 20.
    EXPECT_EQ(sink.calls, (std::vector<int>{10100, 22100, 35100, 47100}));
}

// The block-transposing turns against the rule itself, for every pixel size,
// on sizes around the 4- and 8-pixel blocks and the 64-pixel tiles, so that
// the leftover columns and rows on both sides are covered.
TEST(PixTransform, QuarterTurnsOfEverySizeMatchTheRule)
{
    for (int bpp : {1, 2, 3, 4, 6, 8}) {
        for (int w : {1, 3, 4, 7, 8, 9, 17, 64, 70, 131}) {
            for (int h : {1, 4, 5, 8, 12, 66, 129}) {
                std::vector<uint8_t> src(size_t(w) * h * bpp);
                for (size_t i = 0; i < src.size(); ++i)
                    src[i] = uint8_t(i * 7 + i / 251);
                for (bool clockwise : {false, true}) {
                    std::vector<uint8_t> dst(src.size(), 0x5A);
                    turnQuarter(src.data(), w, h, dst.data(), bpp, clockwise);
                    // Destination (r, col) of an h-wide map.
                    for (int r = 0; r < w; ++r)
                        for (int col = 0; col < h; ++col) {
                            const int x = clockwise ? r : w - 1 - r;
                            const int y = clockwise ? h - 1 - col : col;
                            ASSERT_EQ(0, std::memcmp(&dst[(size_t(r) * h + col) * bpp],
                                                     &src[(size_t(y) * w + x) * bpp], size_t(bpp)))
                                << bpp << " bytes, " << w << "x" << h << (clockwise ? " clockwise" : "") << " at "
                                << r << "," << col;
                        }
                }
            }
        }
    }
}

// The vector turns (the AVX2 and the SSE2 paths alike) against a pixel-by-
// pixel turn, on random sizes around the 16-pixel blocks and the 64 x 1024
// tiles, 1-pixel maps, and source and destination starting off their
// 16-byte lines (on whole pixels, as every map's rows do); one ARGB map
// large enough for the streaming stores, which need an aligned destination.
TEST(PixTransform, VectorQuarterTurnsMatchAPlainTurnOnRandomSizes)
{
    std::mt19937 random(19);
    std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 37}, {37, 1}, {16, 16}, {15, 17}, {64, 1024},
                                              {65, 1025}, {1040, 31}, {33, 1100}, {1500, 1400}};
    for (int i = 0; i < 12; ++i)
        sizes.emplace_back(1 + int(random() % 300), 1 + int(random() % 300));
    for (int bpp : {1, 4}) {
        for (const auto& [w, h] : sizes) {
            const size_t bytes = size_t(w) * h * bpp;
            const size_t skew = size_t(bpp) * (random() % (16 / bpp));
            std::vector<uint8_t> source(bytes + skew);
            for (uint8_t& v : source)
                v = uint8_t(random());
            const uint8_t* src = source.data() + skew;
            for (bool clockwise : {false, true}) {
                std::vector<uint8_t> plain(bytes);
                for (int r = 0; r < w; ++r)
                    for (int col = 0; col < h; ++col) {
                        const int x = clockwise ? r : w - 1 - r;
                        const int y = clockwise ? h - 1 - col : col;
                        std::memcpy(&plain[(size_t(r) * h + col) * bpp], src + (size_t(y) * w + x) * bpp, size_t(bpp));
                    }
                for (bool wide : {true, false}) {
                    const size_t outSkew = bytes >= (8u << 20) ? 0 : size_t(bpp) * (random() % (16 / bpp));
                    std::vector<uint8_t> out(bytes + outSkew, 0x5A);
                    turnQuarter(src, w, h, out.data() + outSkew, bpp, clockwise, wide);
                    ASSERT_EQ(0, std::memcmp(out.data() + outSkew, plain.data(), bytes))
                        << bpp << " bytes, " << w << "x" << h << (clockwise ? " clockwise" : "")
                        << (wide ? "" : " without AVX2") << ", skews " << skew << "/" << outSkew;
                }
            }
        }
    }
}
