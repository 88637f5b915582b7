/*
 * Exercises the arithmetic and checks that stand between an image file's header and its pixels:
 * fitting a preview into a box, refusing impossible layers, moving fields in both byte orders and
 * comparing a size read again with the stored layer. A preview request brings the box and a pixel
 * pointer; fitPreview writes the resulting size back into it and fills a fit object, whose source
 * positions the row sampler then uses, so the fit has to come first. The guards are fed 64-bit
 * values so that oversized numbers are seen before they are narrowed. Of the codes compared here,
 * 0 accepts and 10 refuses.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "GCxImageLoader.h"
#include "GLoaderUtil.h"
#include "GStream.h"
#include "MemSrv.h"

namespace {

struct FitCase {
    int64_t width, height;
    int32_t boxWidth, boxHeight;
    int32_t previewWidth, previewHeight;
};

TEST(PreviewFit, SizesKeepTheAspectAndNeverEnlarge)
{
    // The side that limits the fit takes the box's length and the other is scaled and cut to a
    // whole number: 101x100 in a 100x100 box gives 100 * 100 / 101 = 99 rows. 70000x10 in 700x100
    // would come out 0 high and is raised to 1.
    const FitCase cases[] = {
        {1000, 500, 100, 100, 100, 50},
        {50, 20, 100, 100, 50, 20},      // fits: stays
        {1, 5000, 100, 100, 1, 100},     // 0 wide after the ratio: raised to 1
        {5000, 1, 100, 100, 100, 1},
        {500, 1000, 100, 100, 50, 100},
        {100, 100, 100, 100, 100, 100},
        {101, 100, 100, 100, 100, 99},
        {70000, 10, 700, 100, 700, 1},
        {3, 2, 1, 1, 1, 1},
    };
    // One pixel of storage serves even the 700x100 box, because the fit wants a non-null pointer
    // but only works out sizes.
    std::vector<uint8_t> box(4);
    for (const FitCase& c : cases) {
        GPreviewRequest request;
        request.boxWidth = c.boxWidth;
        request.boxHeight = c.boxHeight;
        request.pixels = box.data();
        gloader::PreviewFit fit;
        ASSERT_TRUE(gloader::fitPreview(c.width, c.height, request, fit)) << c.width << "x" << c.height;
        EXPECT_EQ(fit.width, c.previewWidth) << c.width << "x" << c.height;
        EXPECT_EQ(fit.height, c.previewHeight) << c.width << "x" << c.height;
        EXPECT_EQ(request.previewWidth, c.previewWidth);
        EXPECT_EQ(request.previewHeight, c.previewHeight);
    }
}

// Each refusal has a single cause: the box width is repaired before the source sides are tried,
// and the null pointer comes last. A previewWidth of 0 at the end shows that no refused call left
// a width behind.
TEST(PreviewFit, RefusesEmptyBoxesAndSources)
{
    uint8_t pixel[4];
    GPreviewRequest request;
    request.pixels = pixel;
    gloader::PreviewFit fit;
    request.boxWidth = 0;
    request.boxHeight = 10;
    EXPECT_FALSE(gloader::fitPreview(10, 10, request, fit));
    request.boxWidth = 10;
    EXPECT_FALSE(gloader::fitPreview(0, 10, request, fit));
    EXPECT_FALSE(gloader::fitPreview(10, -1, request, fit));
    request.pixels = nullptr;
    EXPECT_FALSE(gloader::fitPreview(10, 10, request, fit));
    EXPECT_EQ(request.previewWidth, 0);
}

// The 16.16 steps of a source of 70000 columns (or rows) do not fit 32 bits;
// every sampled position must still be the exact multiple.
TEST(PreviewFit, WideAndTallSourcesSampleExactly)
{
    uint8_t pixel[4];
    GPreviewRequest wide;
    wide.boxWidth = 700;
    wide.boxHeight = 100;
    wide.pixels = pixel;
    gloader::PreviewFit fit;
    ASSERT_TRUE(gloader::fitPreview(70000, 10, wide, fit));
    // 70000 * 65536 = 4587520000 is already above 2^32. Divided by 700 it gives a step of 6553600,
    // exactly 100 columns, so x = 699 must sample column 69900.
    for (int32_t x = 0; x < fit.width; ++x)
        ASSERT_EQ(fit.sourceColumn(x), int64_t(x) * 100) << x;
    EXPECT_EQ(fit.sourceRow(0), 0);

    GPreviewRequest tall;
    tall.boxWidth = 100;
    tall.boxHeight = 700;
    tall.pixels = pixel;
    ASSERT_TRUE(gloader::fitPreview(10, 70000, tall, fit));
    EXPECT_EQ(fit.width, 1);
    EXPECT_EQ(fit.height, 700);
    for (int32_t y = 0; y < fit.height; ++y)
        ASSERT_EQ(fit.sourceRow(y), int64_t(y) * 100) << y;

    // Odd ratios: the formula evaluated apart, in exact integers.
    GPreviewRequest odd;
    odd.boxWidth = 333;
    odd.boxHeight = 333;
    odd.pixels = pixel;
    ASSERT_TRUE(gloader::fitPreview(99991, 77777, odd, fit));
    // The step is itself cut to a whole number, 6553010176 / 333 = 19678709, before it is
    // multiplied by x, so the expectation has to round at the same two places.
    const int64_t step = 99991LL * 65536 / fit.width;
    for (int32_t x = 0; x < fit.width; ++x)
        ASSERT_EQ(fit.sourceColumn(x), (int64_t(x) * step) >> 16);
    // Rounding the step down keeps the last sample inside the source: 332 * 19678709 >> 16 is
    // 99690.
    EXPECT_LT(fit.sourceColumn(fit.width - 1), 99991);
}

TEST(PreviewFit, SamplerPicksNearestColumnsIntoTheBoxRow)
{
    // A 5-pixel source row fitted to 2 columns: columns 0 and 2.
    const uint8_t source[20] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
    // Box rows are 3 pixels long although the fit is narrower, so row 1 starts at byte 12 and the
    // 0xEE fill has to survive in its third pixel.
    std::vector<uint8_t> box(3 * 2 * 4, 0xEE);
    GPreviewRequest request;
    request.boxWidth = 3;
    request.boxHeight = 2;
    request.pixels = box.data();
    gloader::PreviewFit fit;
    ASSERT_TRUE(gloader::fitPreview(5, 5, request, fit));
    // The height limits 5x5 in a 3x2 box, giving 2x2. The column step is 5 * 65536 / 2 = 163840,
    // and x = 1 samples 163840 >> 16 = column 2.
    ASSERT_EQ(fit.width, 2);
    gloader::samplePreviewRow(fit, source, 5, gloader::previewRow(request, 1));
    const uint8_t expected[] = {1, 1, 1, 1, 3, 3, 3, 3, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(box.data() + 12, expected, 12), 0);
    EXPECT_EQ(box[0], 0xEE);  // row 0 untouched

    // A source row shorter than the fit gives zero pixels beyond it.
    gloader::samplePreviewRow(fit, source, 2, gloader::previewRow(request, 0));
    // The fit still asks for columns 0 and 2, but only two source pixels are offered, so the
    // second preview pixel is zeroed over the 0xEE fill.
    const uint8_t cut[] = {1, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(box.data(), cut, 8), 0);
}

struct GuardCase {
    int64_t x, y, width, height;
    uint8_t result;
};

TEST(DimensionGuard, RefusesEmptyHugeAndOverflowingLayers)
{
    // Both the area and the far edges are bounded. x + width may reach INT32_MAX but not pass it:
    // at INT32_MAX - 10 a width of 10 is accepted and 11 refused. Two sides of 2^32 multiply to
    // 2^64, which wraps to 0 in 64 bits, so the product alone can't decide.
    const int64_t cap = gloader::kMaxImagePixels;
    const GuardCase cases[] = {
        {0, 0, 1, 1, 0},
        {0, 0, 16384, 16384, 0},      // exactly 2^28 pixels
        {0, 0, 16384, 16385, 10},
        {0, 0, 65535, 65535, 10},
        {0, 0, 1, cap, 0},
        {0, 0, cap + 1, 1, 10},
        {0, 0, 0, 10, 10},
        {0, 0, 10, -1, 10},
        {0, 0, int64_t(1) << 32, int64_t(1) << 32, 10},  // sides past 32 bits
        {INT32_MAX - 10, 0, 10, 1, 0},
        {INT32_MAX - 10, 0, 11, 1, 10},
        {0, INT32_MIN, 5, 5, 0},
        {int64_t(INT32_MIN) - 1, 0, 5, 5, 10},
    };
    for (const GuardCase& c : cases)
        EXPECT_EQ(gloader::checkLayer(c.x, c.y, c.width, c.height), c.result)
            << c.x << "," << c.y << " " << c.width << "x" << c.height;
    GLayerDesc layer;
    layer.width = 65535;
    layer.height = 65535;
    EXPECT_EQ(gloader::checkLayer(layer), 10);
}

TEST(DimensionGuard, RefusesBeforeAnythingIsAllocated)
{
    MemSrv& mem = MemSrv::current();
    const uint32_t before = mem.currentBytes();
    // The peak is compared too, since a block allocated and freed again within the call would
    // leave the current count unchanged.
    const uint32_t peak = mem.peakBytes();
    GCxRaster raster;
    EXPECT_FALSE(raster.allocate(65535, 65535));
    EXPECT_FALSE(raster.valid());
    EXPECT_EQ(mem.currentBytes(), before);
    EXPECT_EQ(mem.peakBytes(), peak);
    // A refusal must leave the raster usable for a size that fits.
    ASSERT_TRUE(raster.allocate(3, 2));
    EXPECT_EQ(raster.width(), 3u);
    EXPECT_TRUE(raster.valid());
}

// Fields of 2, 2, 4 and 4 bytes use up 12 of the 13 bytes, so the last two reads come up short. A
// short read returns false and sets the value to 0, replacing what an earlier read left there.
TEST(LoaderFields, ReadBothOrdersAndReportShortReads)
{
    uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44, 0x55};
    GMemStream in(bytes, sizeof bytes, GStream::AccessRead);
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    EXPECT_TRUE(gloader::readBE16(in, v16));
    EXPECT_EQ(v16, 0x1234);
    EXPECT_TRUE(gloader::readLE16(in, v16));
    EXPECT_EQ(v16, 0x7856);
    EXPECT_TRUE(gloader::readBE32(in, v32));
    EXPECT_EQ(v32, 0x9ABCDEF0u);
    EXPECT_TRUE(gloader::readLE32(in, v32));
    EXPECT_EQ(v32, 0x44332211u);
    EXPECT_FALSE(gloader::readBE16(in, v16));  // one byte left
    EXPECT_EQ(v16, 0);
    EXPECT_FALSE(gloader::readLE32(in, v32));
    EXPECT_EQ(v32, 0u);
}

TEST(LoaderFields, WriteBothOrdersAndReportAFullStream)
{
    // Four fields fill 12 bytes, and the one byte of room left is too little for another 16-bit
    // value.
    uint8_t out[13] = {};
    GMemStream stream(out, sizeof out, GStream::AccessWrite);
    EXPECT_TRUE(gloader::writeBE16(stream, 0x1234));
    EXPECT_TRUE(gloader::writeLE16(stream, 0x1234));
    EXPECT_TRUE(gloader::writeBE32(stream, 0x11223344));
    EXPECT_TRUE(gloader::writeLE32(stream, 0x11223344));
    EXPECT_FALSE(gloader::writeBE16(stream, 0xFFFF));
    const uint8_t expected[12] = {0x12, 0x34, 0x34, 0x12, 0x11, 0x22, 0x33, 0x44, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(out, expected, 12), 0);
}

TEST(ReadSizeCheck, DescriptorsMustMatchTheFileAgain)
{
    GImage image(nullptr);
    GLayerDesc layer;
    layer.width = 30;
    layer.height = 20;
    image.addLayer(layer);
    EXPECT_EQ(gloader::checkReadSize(image, 0, 30, 20), 0);
    EXPECT_EQ(gloader::checkReadSize(image, 0, 30, 21), 10);
    // 2^32 + 30 becomes 30 when cut to 32 bits, so the width has to be compared in 64 bits to be
    // refused.
    EXPECT_EQ(gloader::checkReadSize(image, 0, int64_t(30) + (int64_t(1) << 32), 20), 10);
    EXPECT_EQ(gloader::checkReadSize(image, 1, 30, 20), 10);
    EXPECT_EQ(gloader::checkReadSize(image, -1, 30, 20), 10);
}

}  // namespace
