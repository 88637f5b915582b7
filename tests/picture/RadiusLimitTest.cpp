/*
 * Checks that blur, grow, shrink and the feathered selections work up to kMaxBlurRadius and answer
 * a larger radius with false, and that feathered shapes do the same when memory runs out. Masks
 * are filled with a pattern, copied, and compared with the copy after a refused call. Order
 * matters inside the tested calls: the radius check and the allocations have to come ahead of the
 * clearing that replace mode does.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "ChannelKernels.h"
#include "PixMapARGB32.h"
#include "PlatMemory.h"
#include "Selection.h"
#include "SelectionShapes.h"
#include "SubPixChannel.h"

namespace {

std::vector<uint8_t> bytesOf(const PixChannel& c)
{
    return std::vector<uint8_t>(c.pixels(), c.pixels() + c.byteCount());
}

void pattern(PixChannel& c)
{
    // The values repeat after 251 bytes and a row of 1500 is no multiple of that, so neighbouring
    // rows differ and a shifted or smoothed mask does not pass as unchanged.
    for (int64_t i = 0; i < c.byteCount(); ++i)
        c.pixels()[i] = uint8_t(i * 37 % 251);
}

}  // namespace

// A radius beyond the limit is answered at once with false and nothing
// changed, on a map large enough that working through it would take minutes.
TEST(RadiusLimit, BeyondTheLimitIsRefusedAtOnce)
{
    Selection selection(GSize(1500, 1000));
    const struct {
        const char* name;
        // The qualified call PixChannel::blur runs the base class version even where Selection has
        // its own.
        std::function<bool(Selection&, int)> apply;
        std::vector<int> radii;
    } cases[] = {
        {"channel blur", [](Selection& s, int r) { return s.PixChannel::blur(r, false); }, {256, 1 << 20, INT_MAX}},
        {"selection blur", [](Selection& s, int r) { return s.blur(r, false); }, {256, 1 << 20}},
        {"grow", [](Selection& s, int r) { return s.grow(r); }, {256, 1 << 20, INT_MAX}},
        {"shrink", [](Selection& s, int r) { return s.grow(-r); }, {256, 1 << 20, INT_MAX}},
        {"feathered rectangle",
         [](Selection& s, int r) { return s.selectRectangle(kSelectAdd, ClipRect(10, 10, 1490, 990), r); },
         {256, 1 << 20}},
        {"feathered rectangle, replace",
         [](Selection& s, int r) { return s.selectRectangle(kSelectReplace, ClipRect(10, 10, 20, 20), r); },
         {256, INT_MAX}},
        {"feathered ellipse",
         [](Selection& s, int r) { return s.selectEllipse(kSelectSubtract, ClipRect(0, 0, 1500, 1000), r); },
         {256, 1 << 20}},
        {"feathered flat ellipse",
         [](Selection& s, int r) { return s.selectEllipse(kSelectReplace, ClipRect(5, 5, 5, 9), r); }, {256}},
    };
    pattern(selection);
    // pattern writes the bytes directly, so the stored bounds have to be brought up to date here.
    selection.recomputeBounds();
    const std::vector<uint8_t> before = bytesOf(selection);
    const ClipRect bounds = selection.bounds();
    for (const auto& k : cases) {
        for (int r : k.radii) {
            SCOPED_TRACE(testing::Message() << k.name << " " << r);
            EXPECT_FALSE(k.apply(selection, r));
            // Stops at the first change, because the later cases are compared with the same copy.
            ASSERT_EQ(bytesOf(selection), before);
            EXPECT_EQ(selection.bounds(), bounds);
        }
    }
    PixMapARGB32 map(GSize(1500, 1000));
    std::memset(map.pixels(), 0x5A, std::size_t(map.byteCount()));
    EXPECT_FALSE(map.channel(3)->blur(kMaxBlurRadius + 1, false));
    EXPECT_EQ(map.pixels()[3], 0x5A);
}

TEST(RadiusLimit, TheLimitItselfWorks)
{
    Selection selection(GSize(40, 30));
    // A feathered rectangle includes its right and bottom edges, so (0, 0, 39, 29) covers all 40 x
    // 30 pixels.
    EXPECT_TRUE(selection.selectRectangle(kSelectReplace, ClipRect(0, 0, 39, 29), kMaxBlurRadius));
    EXPECT_FALSE(selection.isEmpty());
    EXPECT_TRUE(selection.selectEllipse(kSelectAdd, ClipRect(0, 0, 40, 30), kMaxBlurRadius));
    EXPECT_TRUE(selection.grow(kMaxBlurRadius));
    EXPECT_TRUE(selection.grow(-kMaxBlurRadius));
    EXPECT_TRUE(selection.isEmpty()) << "shrinking by more than the size clears all";
    // The shrink left the mask empty, so it is refilled to give the blur something to work on.
    pattern(selection);
    EXPECT_TRUE(selection.blur(kMaxBlurRadius, false));
}

// The feathered shapes take their working memory before they touch the mask:
// without it they answer false, and replace mode has not cleared anything.
TEST(RadiusLimit, FeatheredShapesWithoutMemoryKeepTheSelection)
{
    Selection selection(GSize(50, 40));
    pattern(selection);
    selection.recomputeBounds();
    const std::vector<uint8_t> before = bytesOf(selection);
    for (int32_t mode : {kSelectReplace, kSelectAdd, kSelectSubtract}) {
        SCOPED_TRACE(mode);
        {
            // Lives until the inner block closes, so allocation works again before the comparison.
            plat::ScopedAllocationFailure failing;
            EXPECT_FALSE(selection.selectRectangle(mode, ClipRect(5, 5, 30, 30), 3));
            EXPECT_FALSE(selection.selectEllipse(mode, ClipRect(5, 5, 30, 30), 3));
        }
        EXPECT_EQ(bytesOf(selection), before);
    }
    // And on the plain plane, for the window's sums (the second block).
    std::vector<uint8_t> plane(50 * 40, 9);
    const MaskSpan span{plane.data(), 50, 40, 50};
    for (int allowed : {0, 1}) {
        // The argument is the number of allocations that still succeed: with 1 the first block is
        // granted and the second refused.
        plat::ScopedAllocationFailure failing(allowed);
        EXPECT_FALSE(selshape::featherEllipse(span, ClipRect(5, 5, 30, 30), 3, kSelectReplace)) << allowed;
    }
    EXPECT_EQ(plane, std::vector<uint8_t>(50 * 40, 9));
}
