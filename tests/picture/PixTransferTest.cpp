#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "PixMapARGB32.h"
#include "PixTransfer.h"
#include "PlatMemory.h"

namespace {

// A w x h map whose pixel i holds 0x10000 * i + 0x01010101 * (i % 7), so
// every pixel differs from every other.
PixMapARGB32 numbered(int w, int h)
{
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < uint32_t(w * h); ++i)
        v.push_back(0x10000u * i + 0x01010101u * (i % 7));
    return PixMapARGB32(v.data(), w, h);
}

// The expected blit, pixel by pixel from a separate copy of the source:
// the rectangle cut to the source, its point moved by the cut on the left
// and top, then cut to the target.
std::vector<uint32_t> expectedBlit(const PixMapARGB32& target, const PixMapARGB32& source, const ClipRect& rect,
                                   const GPoint& point)
{
    std::vector<uint32_t> out(target.argb(), target.argb() + target.width() * target.height());
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const int tx = point.x + x - rect.left, ty = point.y + y - rect.top;
            if (x >= 0 && y >= 0 && x < source.width() && y < source.height() && tx >= 0 && ty >= 0 &&
                tx < target.width() && ty < target.height())
                out[size_t(ty * target.width() + tx)] = source.argb()[y * source.width() + x];
        }
    return out;
}

std::vector<uint32_t> pixelsOf(const PixMapARGB32& map)
{
    return std::vector<uint32_t>(map.argb(), map.argb() + map.width() * map.height());
}

struct BlitCase {
    ClipRect rect;
    GPoint point;
};

const BlitCase kBlitCases[] = {
    {ClipRect(0, 0, 10, 10), GPoint(0, 5)},   // down within one map
    {ClipRect(0, 5, 10, 15), GPoint(0, 0)},   // up
    {ClipRect(2, 2, 12, 9), GPoint(5, 3)},    // right and down
    {ClipRect(5, 3, 15, 10), GPoint(1, 2)},   // left and up
    {ClipRect(3, 3, 13, 13), GPoint(4, 3)},   // one row, shifted right
    {ClipRect(0, 0, 10, 10), GPoint(0, -5)},  // the target cut at the top
    {ClipRect(0, 0, 16, 16), GPoint(-3, 4)},  // cut at the left and bottom
    {ClipRect(-4, -3, 6, 8), GPoint(2, 2)},   // the source cut on the left and top
    {ClipRect(10, 12, 30, 40), GPoint(0, 0)}, // cut on the right and bottom
    {ClipRect(20, 0, 30, 5), GPoint(0, 0)},   // outside the source
    {ClipRect(0, 0, 5, 5), GPoint(16, 0)},    // outside the target
    {ClipRect(8, 8, 4, 4), GPoint(0, 0)},     // inverted
};

TEST(PixTransfer, BlitWithinOneMapActsAsThroughABuffer)
{
    for (const BlitCase& c : kBlitCases) {
        PixMapARGB32 map = numbered(16, 16);
        const PixMapARGB32 before = numbered(16, 16);
        map.blit(map, c.rect, c.point);
        EXPECT_EQ(pixelsOf(map), expectedBlit(before, before, c.rect, c.point))
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom << " to " << c.point.x
            << "," << c.point.y;
    }
}

TEST(PixTransfer, BlitBetweenMapsOfDifferentSizes)
{
    const PixMapARGB32 source = numbered(7, 5);
    for (const BlitCase& c : kBlitCases) {
        PixMapARGB32 target(GSize(9, 11));
        target.fill(GColor(1, 2, 3, 4));
        const std::vector<uint32_t> want = expectedBlit(target, source, c.rect, c.point);
        target.blit(source, c.rect, c.point);
        EXPECT_EQ(pixelsOf(target), want) << c.rect.left << "," << c.rect.top << " to " << c.point.x << ","
                                          << c.point.y;
    }
}

TEST(PixTransfer, SourceCutOnTheLeftAndTopMovesThePoint)
{
    // The pixel (0, 0) of the source lies 2 right and 3 down of the
    // requested corner, so it lands at (10 + 2, 10 + 3), not at (10, 10).
    const PixMapARGB32 source = numbered(4, 4);
    PixMapARGB32 target(GSize(20, 20));
    target.fill(GColor(0, 0, 0, 0));
    target.blit(source, ClipRect(-2, -3, 4, 4), GPoint(10, 10));
    EXPECT_EQ(target.argb()[13 * 20 + 12], source.argb()[0]);
    EXPECT_EQ(target.argb()[10 * 20 + 10], 0u);
    const TransferPlan plan = planTransfer(GSize(4, 4), ClipRect(-2, -3, 4, 4), GPoint(10, 10), GSize(20, 20));
    EXPECT_EQ(plan.target, ClipRect(12, 13, 16, 17));
    EXPECT_EQ(plan.source, GPoint(0, 0));
}

TEST(PixTransfer, PlanHoldsFarRectanglesIn64Bits)
{
    const TransferPlan plan =
        planTransfer(GSize(4, 4), ClipRect(INT32_MIN, INT32_MIN, 2, 2), GPoint(INT32_MAX, 0), GSize(8, 8));
    EXPECT_TRUE(plan.target.isEmpty());
    const TransferPlan back = planTransfer(GSize(4, 4), ClipRect(-10, 0, 4, 4), GPoint(INT32_MIN + 5, 0), GSize(8, 8));
    EXPECT_TRUE(back.target.isEmpty());
}

TEST(PixTransfer, CopyFromAndAssign)
{
    const PixMapARGB32 source = numbered(3, 2);
    PixMapARGB32 bigger(GSize(5, 4));
    bigger.fill(GColor(9, 9, 9, 9));
    const std::vector<uint32_t> want = expectedBlit(bigger, source, ClipRect(0, 0, 3, 2), GPoint(0, 0));
    bigger.copyFrom(source);
    EXPECT_EQ(pixelsOf(bigger), want);
    EXPECT_EQ(bigger.argb()[1 * 5 + 3], 0x09090909u);

    EXPECT_FALSE(bigger.assign(nullptr));
    ASSERT_TRUE(bigger.assign(&source));
    EXPECT_EQ(bigger.size(), source.size());
    EXPECT_EQ(pixelsOf(bigger), pixelsOf(source));

    // No block for the new size: false, and the map stays as it was.
    const PixMapARGB32 large = numbered(40, 30);
    plat::ScopedAllocationFailure failing;
    EXPECT_FALSE(bigger.assign(&large));
    EXPECT_EQ(bigger.size(), source.size());
    EXPECT_EQ(pixelsOf(bigger), pixelsOf(source));
}

TEST(PixTransfer, FillKeepsRedInTheRedByte)
{
    // Filling through a Windows colour value would put red into the blue byte.
    PixMapARGB32 map(GSize(3, 2));
    map.fill(GColor(255, 0, 0, 255));
    for (uint32_t v : pixelsOf(map))
        EXPECT_EQ(v, 0xFFFF0000u);
    map.fill(GColor(0x12, 0x34, 0x56, 0x78));
    EXPECT_EQ(map.pixels()[0], 0x56);  // blue, green, red, alpha in memory
    EXPECT_EQ(map.pixels()[2], 0x12);
    EXPECT_EQ(map.pixels()[3], 0x78);
}

TEST(PixTransfer, FillRectIsNormalisedAndClipped)
{
    struct {
        ClipRect rect, filled;
    } const cases[] = {
        {ClipRect(1, 1, 3, 2), ClipRect(1, 1, 3, 2)},
        {ClipRect(3, 2, 1, 1), ClipRect(1, 1, 3, 2)},
        {ClipRect(-5, -5, 2, 100), ClipRect(0, 0, 2, 4)},
        {ClipRect(5, 0, 9, 4), ClipRect()},
        {ClipRect(2, 2, 2, 4), ClipRect()},
    };
    for (const auto& c : cases) {
        PixMapARGB32 map(GSize(5, 4));
        map.fill(GColor(0, 0, 0, 0));
        map.fillRect(c.rect, GColor(1, 2, 3, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(map.argb()[y * 5 + x], c.filled.contains(GPoint(x, y)) ? 0x04010203u : 0u)
                    << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
}

TEST(PixTransfer, LanesMoveOneByteAndLeaveTheOthers)
{
    PixMapARGB32 map = numbered(6, 4);
    const PixMapARGB32 before = numbered(6, 4);
    std::vector<uint8_t> channel(5 * 3, 0xEE);
    const PixBytes plane{channel.data(), GSize(5, 3), 1};

    // The red lane of the map into the channel, then the channel into the
    // alpha lane of the map at another place.
    transferLane(plane, ConstPixBytes(map.pixels() + 2, map.size(), 4), ClipRect(1, 1, 6, 4), GPoint(0, 0));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(channel[size_t(y * 5 + x)], before.pixels()[((y + 1) * 6 + x + 1) * 4 + 2]) << x << "," << y;
    transferLane(PixBytes{map.pixels() + 3, map.size(), 4}, plane, ClipRect(0, 0, 5, 3), GPoint(2, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int b = 0; b < 4; ++b) {
                const bool written = b == 3 && x >= 2 && y >= 2;
                const uint8_t want = written ? channel[size_t((y - 2) * 5 + x - 2)] : before.pixels()[(y * 6 + x) * 4 + b];
                ASSERT_EQ(map.pixels()[(y * 6 + x) * 4 + b], want) << x << "," << y << " byte " << b;
            }

    // One lane onto itself, overlapping: as through a buffer.
    PixMapARGB32 same = numbered(6, 4);
    transferLane(PixBytes{same.pixels() + 1, same.size(), 4}, ConstPixBytes(same.pixels() + 1, same.size(), 4),
                 ClipRect(0, 0, 5, 3), GPoint(1, 1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool written = x >= 1 && y >= 1;
            const int from = written ? ((y - 1) * 6 + x - 1) : (y * 6 + x);
            ASSERT_EQ(same.pixels()[(y * 6 + x) * 4 + 1], before.pixels()[from * 4 + 1]) << x << "," << y;
        }
}

TEST(PixTransfer, ScaleLaneRoundsDown)
{
    uint8_t bytes[8] = {255, 1, 3, 2, 101, 7, 0, 9};
    scaleLane(bytes, 4, 2, 128);
    const uint8_t want[8] = {127, 1, 1, 2, 50, 7, 0, 9};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], want[i]) << i;
    scaleLane(bytes, 8, 1, 256);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], want[i]) << i;
}

}  // namespace
