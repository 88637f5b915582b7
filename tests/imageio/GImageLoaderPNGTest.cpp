/*
 * Tests the PNG loader on fixture files, on streams in memory and on files it saved, with netpbm's
 * pngtopam and pngcheck as outside judges. Some tests go through GImage and the loader pool,
 * others call GImageLoaderPNG directly to see its result codes and lastError. Direct reading has a
 * fixed order: open fills in the layer's size, the caller points layers[0].pixels at a buffer of
 * its own, and readPixels then fills that. The plat::Scoped helpers make memory or writing fail on
 * purpose.
 */
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/ScratchDir.h"
#include "GImage.h"
#include "GImageLoaderPNG.h"
#include "GImageLoaderPool.h"
#include "GStream.h"
#include "PlatFile.h"
#include "PlatMemory.h"
#include "PngTifTestUtil.h"

namespace {

using pngtif::fixture;
using pngtif::quoted;

// Called without its alpha options, pngtopam prints colour alone, which suits a loader that drops
// alpha.
pngtif::Pnm pngtopam(const std::string& path)
{
    return pngtif::parsePnm(pngtif::run("pngtopam " + quoted(path)));
}

std::string readBytes(const std::string& path)
{
    return ghtest::readWhole(path);
}

// A 3-row picture of distinct pixels for saving, alpha varying too.
std::vector<uint8_t> pattern(int width, int height)
{
    std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    // The sum wraps at 256: byte 7 is 7 * 37 + 1 = 260, stored as 4. Neighbouring bytes differ by
    // 37 or 38, so a shift by one shows.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37 + i / 7);
    return pixels;
}

TEST(GImageLoaderPNG, DecodesEveryColourTypeLikePngtopam)
{
    const struct {
        const char* file;
        PixelFormat format;
        uint32_t dpi;
    } cases[] = {
        {"plain.png", 24, 0},        {"interlaced.png", 24, 0}, {"rgba.png", 32, 0},
        {"pal-trns.png", 108, 0},    {"grey1.png", 201, 0},     {"grey2.png", 202, 0},
        {"grey4.png", 204, 0},       {"grey-alpha.png", 308, 0}, {"grey-alpha16.png", 316, 0},
        {"rgb16.png", 48, 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const pngtif::Decoded d = pngtif::decode(fixture(c.file));
        // A failed ASSERT leaves the whole test, so later files in the table are not tried;
        // SCOPED_TRACE puts the file name in the message.
        ASSERT_EQ(d.openResult, kResultOk);
        ASSERT_EQ(d.readResult, kResultOk);
        EXPECT_EQ(d.pixelFormat, c.format);
        EXPECT_EQ(d.xResolution, c.dpi);
        EXPECT_EQ(d.yResolution, c.dpi);
        const pngtif::Pnm ref = pngtopam(fixture(c.file));
        ASSERT_TRUE(ref.valid());
        // Alpha and tRNS are not kept: every pixel comes back opaque.
        EXPECT_EQ(pngtif::firstDifference(d, ref), "");
    }
}

TEST(GImageLoaderPNG, InterlacedFileLoadsItsTwinsPixels)
{
    const pngtif::Decoded plain = pngtif::decode(fixture("plain.png"));
    const pngtif::Decoded interlaced = pngtif::decode(fixture("interlaced.png"));
    ASSERT_EQ(interlaced.readResult, kResultOk);
    EXPECT_EQ(plain.pixels, interlaced.pixels);
}

// Opens with a preview request into a box of boxWidth x boxHeight.
struct Preview {
    uint8_t result = 255;
    // request.pixels points into the vector below. Moving a Preview keeps that buffer, but a
    // copy's request would still point into the original.
    GPreviewRequest request;
    std::vector<uint8_t> pixels;
};

Preview preview(const std::string& path, int boxWidth, int boxHeight)
{
    Preview p;
    // The 0xEE fill lets a test see which box bytes open left alone.
    p.pixels.assign(std::size_t(boxWidth) * std::size_t(boxHeight) * 4, 0xEE);
    p.request.boxWidth = boxWidth;
    p.request.boxHeight = boxHeight;
    p.request.pixels = p.pixels.data();
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.newImage());
    p.result = image->open(path.c_str(), &p.request);
    return p;
}

TEST(GImageLoaderPNG, PreviewSamplesTheNearestPixels)
{
    // 37 x 23 into 10 x 10 is limited by the width, and 23 * 10 / 37 = 6.2 leaves 6 rows.
    const struct {
        const char* file;
        int boxWidth, boxHeight, previewWidth, previewHeight;
    } cases[] = {
        {"plain.png", 10, 10, 10, 6},  // 37 x 23 into 10 x 10
        {"plain.png", 64, 64, 37, 23}, // fits: not enlarged
        {"rgb16.png", 20, 5, 8, 5},
        {"grey1.png", 9, 30, 9, 5},
        {"pal-trns.png", 13, 13, 13, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
        const pngtif::Decoded full = pngtif::decode(fixture(c.file));
        const Preview p = preview(fixture(c.file), c.boxWidth, c.boxHeight);
        ASSERT_EQ(p.result, kResultOk);
        ASSERT_EQ(p.request.previewWidth, c.previewWidth);
        ASSERT_EQ(p.request.previewHeight, c.previewHeight);
        // Steps are 16.16 fixed point, rounded down, so the last column stays inside the picture:
        // 37 * 65536 / 10 = 242483, and column 9 reads 9 * 242483 >> 16 = 33. int64_t keeps the
        // product from overflowing for large widths.
        const int64_t stepX = int64_t(full.width) * 65536 / c.previewWidth;
        const int64_t stepY = int64_t(full.height) * 65536 / c.previewHeight;
        for (int y = 0; y < c.boxHeight; ++y)
            for (int x = 0; x < c.boxWidth; ++x) {
                const uint8_t* got = p.pixels.data() + (int64_t(y) * c.boxWidth + x) * 4;
                if (x >= c.previewWidth || y >= c.previewHeight) {
                    ASSERT_EQ(got[0], 0xEE) << x << "," << y << " outside the preview is untouched";
                    continue;
                }
                const uint8_t* want = full.pixel(int((x * stepX) >> 16), int((y * stepY) >> 16));
                ASSERT_EQ(std::memcmp(got, want, 3), 0) << x << "," << y;
            }
    }
}

TEST(GImageLoaderPNG, InterlacedPreviewEndsWithTheLastPassRows)
{
    // The one preview row holds the last pass's pixels: rows of that pass
    // (the odd ones) come out exactly.
    const pngtif::Decoded full = pngtif::decode(fixture("plain.png"));
    // A box of the picture's own size makes the step exactly 1, so a preview pixel stands for one
    // picture pixel.
    const Preview p = preview(fixture("interlaced.png"), 37, 23);
    ASSERT_EQ(p.result, kResultOk);
    ASSERT_EQ(p.request.previewWidth, 37);
    ASSERT_EQ(p.request.previewHeight, 23);
    // In Adam7 interlacing the seventh pass carries the odd rows, counted from 0, in full width.
    // The even rows are not checked.
    for (int y = 1; y < 23; y += 2)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(std::memcmp(p.pixels.data() + (y * 37 + x) * 4, full.pixel(x, y), 3), 0) << x << "," << y;
}

TEST(GImageLoaderPNG, RefusesOtherFilesAndReportsBrokenOnes)
{
    ghtest::ScratchDir dir;
    const std::string good = readBytes(fixture("plain.png"));
    ASSERT_GT(good.size(), 100u);
    // Byte 29 follows 8 of signature, 4 of length, 4 of type and 13 of IHDR data. The cut at 30
    // bytes below leaves one byte of the same checksum.
    std::string badCrc = good;
    badCrc[29] ^= 1;  // the IHDR checksum
    // Cutting 40 bytes takes the 12-byte IEND and 28 bytes before it. The header is whole, so open
    // succeeds and the damage shows first in readPixels.
    const struct {
        const char* name;
        std::string bytes;
        uint8_t open;
        uint8_t read;  // after a successful open
    } cases[] = {
        {"gif signature", "GIF89a\x01\0\x01\0\0\0\0", kResultNotThisFormat, 0},
        {"3 bytes", "\x89PN", kResultNotThisFormat, 0},
        {"signature only", good.substr(0, 8), kResultCodecFailed, 0},
        {"header cut", good.substr(0, 30), kResultCodecFailed, 0},
        {"bad header checksum", badCrc, kResultCodecFailed, 0},
        {"image data cut", good.substr(0, good.size() - 40), kResultOk, kResultCodecFailed},
    };
    // One loader serves all the cases, so a failed open must not spoil the next.
    GImageLoaderPNG loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("case.png", c.bytes);
        GImageLoaderPool pool;
        GImage image(&pool);
        EXPECT_EQ(loader.open(path.c_str(), image, nullptr), c.open);
        if (c.open != kResultOk)
            continue;
        std::vector<uint8_t> pixels(std::size_t(image.layers[0].width) * image.layers[0].height * 4);
        image.layers[0].pixels = pixels.data();
        EXPECT_EQ(loader.readPixels(path.c_str(), image), c.read);
        EXPECT_NE(loader.lastError.find("PNG: "), -1);
    }
    GImageLoaderPool pool;
    GImage image(&pool);
    // A missing file gets the same answer as a foreign one, not an I/O error.
    EXPECT_EQ(loader.open((dir / "missing.png").c_str(), image, nullptr), kResultNotThisFormat);
    // The content test moves past a GIF to the GIF loader's turn.
    GImage sniffed(&pool);
    sniffed.open(dir.write("noext", "GIF89a\x01\0\x01\0\0\0\0").c_str(), nullptr);
    EXPECT_NE(sniffed.format(), kFormatPNG);
}

TEST(GImageLoaderPNG, ReadPixelsNeedsTheOpenedSizeAndAPixelBuffer)
{
    ghtest::ScratchDir dir;
    GImageLoaderPNG loader;
    GImageLoaderPool pool;
    GImage image(&pool);
    ASSERT_EQ(loader.open(fixture("plain.png").c_str(), image, nullptr), kResultOk);
    // open leaves the layer without a buffer, so reading is refused until the caller sets one.
    EXPECT_EQ(loader.readPixels(fixture("plain.png").c_str(), image), kResultNoMemory);
    std::vector<uint8_t> pixels(37 * 23 * 4);
    image.layers[0].pixels = pixels.data();
    EXPECT_EQ(loader.readPixels(fixture("plain.png").c_str(), image), kResultOk);
    // A file of another size in its place since the open.
    image.layers[0].width = 36;
    // The file still has 37 columns while the layer now says 36, and the mismatch is refused
    // instead of being read into a buffer meant for another size.
    EXPECT_EQ(loader.readPixels(fixture("plain.png").c_str(), image), kResultBadHeader);
}

TEST(GImageLoaderPNG, PreviewWithoutMemoryGives12)
{
    GImageLoaderPNG loader;
    GImageLoaderPool pool;
    GImage image(&pool);
    std::vector<uint8_t> box(16 * 16 * 4);
    GPreviewRequest request;
    request.boxWidth = request.boxHeight = 16;
    request.pixels = box.data();
    // Created last, so the buffers and the image above are built before allocations start to fail.
    plat::ScopedAllocationFailure noMemory(0);
    EXPECT_EQ(loader.open(fixture("plain.png").c_str(), image, &request), kResultNoMemory);
}

// Saves pixels through GImage (temporary file, then rename) with the resolution.
uint8_t savePng(const std::string& path, std::vector<uint8_t>& pixels, int width, int height, uint32_t dpi)
{
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.newImage());
    image->setFormat(kFormatPNG);
    GLayerDesc layer;
    layer.width = width;
    layer.height = height;
    layer.pixelFormat = 32;
    // The layer takes a raw pointer, so the caller's vector must stay alive until save returns.
    layer.pixels = pixels.data();
    image->addLayer(layer);
    image->xResolution = image->yResolution = dpi;
    return image->save(path.c_str());
}

TEST(GImageLoaderPNG, SavesAn8BitRgbFileThatPngcheckAndPngtopamRead)
{
    ghtest::ScratchDir dir;
    const int w = 19, h = 7;
    std::vector<uint8_t> pixels = pattern(w, h);
    const std::string path = dir / "saved.png";
    ASSERT_EQ(savePng(path, pixels, w, h, 72), kResultOk);
    int status = -1;
    const std::string check = pngtif::run("pngcheck -v " + quoted(path), &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("19 x 7 image, 24-bit RGB, non-interlaced"), std::string::npos) << check;
    // 72 / 0.0254 = 2834.6 pixels per metre is cut to 2834. Read back, 2834 * 0.0254 = 71.98 has
    // to be rounded to give 72 again.
    EXPECT_NE(check.find("2834x2834 pixels/meter"), std::string::npos) << check;
    const pngtif::Pnm ref = pngtopam(path);
    ASSERT_TRUE(ref.valid());
    // The loop reads channels 0 to 2. In the source pixels blue comes first, so red, c = 0, is
    // byte 2 of the four.
    ASSERT_EQ(ref.channels, 3);
    // The alpha bytes are dropped.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(ref.value8(x, y, c), pixels[std::size_t((y * w + x) * 4 + 2 - c)]) << x << "," << y;
    const pngtif::Decoded back = pngtif::decode(path);
    EXPECT_EQ(back.pixelFormat, 24);
    EXPECT_EQ(back.xResolution, 72u);
    // 300 dpi is 11811 pixels per metre, which reads as 300 again.
    ASSERT_EQ(savePng(path, pixels, w, h, 300), kResultOk);
    EXPECT_NE(pngtif::run("pngcheck -v " + quoted(path)).find("11811x11811 pixels/meter"), std::string::npos);
    EXPECT_EQ(pngtif::decode(path).yResolution, 300u);
    ASSERT_EQ(savePng(path, pixels, w, h, 0), kResultOk);
    EXPECT_NE(pngtif::run("pngcheck -v " + quoted(path)).find("0x0 pixels/meter"), std::string::npos);
}

TEST(GImageLoaderPNG, FailedSaveKeepsTheOldFile)
{
    ghtest::ScratchDir dir;
    const std::string path = dir.write("old.png", "old bytes");
    std::vector<uint8_t> pixels = pattern(40, 30);
    {
        plat::ScopedWriteFailure budget(60);
        EXPECT_EQ(savePng(path, pixels, 40, 30, 72), kResultCodecFailed);
    }
    EXPECT_EQ(readBytes(path), "old bytes");
    // The listing must hold the old file alone: the failed save leaves no temporary file behind.
    EXPECT_EQ(ghtest::folderListing(dir.path()), "old.png");

    GImageLoaderPNG loader;
    GImageLoaderPool pool;
    GImage image(&pool);
    // The image has no layer yet, so there are no pixels to write; the path is not the cause here,
    // unlike the missing folder below.
    EXPECT_EQ(loader.save((dir / "x.png").c_str(), image), kResultNoPixelBuffer);
    GLayerDesc layer;
    layer.width = 40;
    layer.height = 30;
    layer.pixels = pixels.data();
    image.addLayer(layer);
    EXPECT_EQ(loader.save((dir / "no/such/folder.png").c_str(), image), kResultIOError);
}

TEST(GImageLoaderPNG, StreamsRoundTripThroughMemory)
{
    const int w = 5, h = 4;
    std::vector<uint8_t> pixels = pattern(w, h);
    GImageLoaderPNG loader;
    GImageLoaderPool pool;
    GImage image(&pool);
    GLayerDesc layer;
    layer.width = w;
    layer.height = h;
    layer.pixels = pixels.data();
    image.addLayer(layer);
    image.xResolution = 96;
    image.yResolution = 150;
    std::vector<uint8_t> block(4096);
    GMemStream out(block.data(), int(block.size()), GStream::AccessWrite);
    ASSERT_EQ(loader.saveTo(out, image), kResultOk);
    // tell() gives the bytes written; cutting the block there lets the reading streams end where
    // the file does.
    block.resize(std::size_t(out.tell()));

    GImage back(&pool);
    GMemStream in(block.data(), int(block.size()), GStream::AccessRead);
    ASSERT_EQ(loader.openFrom(in, back, nullptr), kResultOk);
    EXPECT_EQ(back.xResolution, 96u);
    EXPECT_EQ(back.yResolution, 150u);
    std::vector<uint8_t> read(pixels.size());
    back.layers[0].pixels = read.data();
    // openFrom has moved its stream on, so reading the pixels starts from a new one at byte 0.
    GMemStream again(block.data(), int(block.size()), GStream::AccessRead);
    ASSERT_EQ(loader.readPixelsFrom(again, back), kResultOk);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(read[i], i % 4 == 3 ? 0 : pixels[i]) << i;  // the filler byte is 0

    // A stream too small for the file: libpng's error comes back as 11.
    std::vector<uint8_t> small(40);
    // Signature and IHDR chunk take 8 + 25 = 33 bytes, so 40 run out in the chunk after them.
    GMemStream tooSmall(small.data(), int(small.size()), GStream::AccessWrite);
    EXPECT_EQ(loader.saveTo(tooSmall, image), kResultCodecFailed);
    EXPECT_NE(loader.lastError.find("cannot be written"), -1);
}

}  // namespace
