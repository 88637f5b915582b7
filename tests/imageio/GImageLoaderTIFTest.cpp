/*
 * Checks the TIFF loader from outside: its decoded pixels are compared with libtiff's command-line
 * tools, and files written here through libtiff feed it layouts and tags with known values. The
 * preview tests build on the full decode, because expectSampled looks each preview pixel up in a
 * pngtif::Decoded of the same file. Saving runs the other way: saveTiff writes a file, then
 * tiffdump and tifftopnm read it back. Pixels in memory are four bytes in the order blue, green,
 * red, alpha, while TIFF rows hold red, green, blue, so the comparisons swap the outer two.
 */
#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/ScratchDir.h"
#include "GImage.h"
#include "GImageLoaderPool.h"
#include "GImageLoaderTIF.h"
#include "GParamSet.h"
#include "GFileStream.h"
#include "GStream.h"
#include "PlatFile.h"
#include "PlatMemory.h"
#include "PngTifTestUtil.h"

namespace {

using pngtif::fixture;
using pngtif::quoted;

// libtiff's own RGBA conversion of the file (tiff2rgba), as a netpbm picture.
pngtif::Pnm tiff2rgba(const ghtest::ScratchDir& dir, const std::string& path)
{
    // A fixed name in the scratch folder: each call overwrites the picture of the call before, so
    // one folder serves a whole loop of fixtures.
    const std::string rgba = dir / "rgba.tif";
    pngtif::run("tiff2rgba -c none " + quoted(path) + " " + quoted(rgba));
    return pngtif::parsePnm(pngtif::run("tifftopnm " + quoted(rgba)));
}

// Fills all four channels, alpha included, with bytes that wrap at 256: byte 7 is 259 + 1 = 260,
// stored as 4. The i / 5 term keeps the sequence from repeating every 256 bytes, so a shifted row
// or block shows up as a difference.
std::vector<uint8_t> pattern(int width, int height)
{
    std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37 + i / 5);
    return pixels;
}

// An RGB TIFF written by libtiff itself, with the given RowsPerStrip (none
// when 0) and resolution tags (each only when not negative).
void writeTiff(const std::string& path, int width, int height, uint32_t rowsPerStrip, int unit, double x, double y)
{
    // Mode "w" truncates an existing file, so loops may reuse one path.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    // A fatal assertion in a helper returns from the helper alone; the calling test goes on after
    // it.
    ASSERT_NE(tif, nullptr);
    // TIFFSetField is variadic and reads each value by the tag's own type. The size tags need a
    // real uint32_t, hence the casts; the 16-bit tags arrive promoted to int and the resolutions
    // as double.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // With the tag left out, libtiff puts all rows into one strip.
    if (rowsPerStrip)
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (unit >= 0)
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
    if (x >= 0)
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, x);
    if (y >= 0)
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, y);
    std::vector<uint8_t> row(std::size_t(width) * 3);
    for (int r = 0; r < height; ++r) {
        // Byte i of row r is r * 11 + i * 3, cut to eight bits: row 2, byte 100 is 322, stored as
        // 66. FilesLargerThanTheReadWindowDecodeWhole computes the same formula again, so the two
        // must change together.
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(r * 11 + i * 3);
        TIFFWriteScanline(tif, row.data(), uint32_t(r), 0);
    }
    // Closing flushes the last strip and writes the directory; until then the file can't be read
    // back.
    TIFFClose(tif);
}

TEST(GImageLoaderTIF, DecodesLikeTiff2rgba)
{
    // Expected pixelFormat and resolution for each fixture. The resolutions are whole dots per
    // inch, with 0 on both axes where none is reported.
    const struct {
        const char* file;
        PixelFormat format;
        uint32_t xdpi, ydpi;
    } cases[] = {
        {"plain.tif", 24, 0, 0},     {"grey.tif", 208, 0, 0},      {"lzw.tif", 24, 0, 0},
        {"deflate.tif", 24, 0, 0},   {"packbits.tif", 24, 0, 0},   {"jpeg.tif", 24, 0, 0},
        {"tiled.tif", 24, 0, 0},     {"separate.tif", 24, 0, 0},   {"rgb16.tif", 24, 0, 0},
        {"cmyk.tif", 0, 0, 0},       {"res-cm.tif", 24, 300, 300}, {"res-inch.tif", 24, 299, 299},
        {"res-nounit.tif", 24, 299, 299},
    };
    ghtest::ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const pngtif::Decoded d = pngtif::decode(fixture(c.file));
        // The asserts stop the test here because a failed decode leaves no pixels worth comparing.
        ASSERT_EQ(d.openResult, kResultOk);
        ASSERT_EQ(d.readResult, kResultOk);
        EXPECT_EQ(d.pixelFormat, c.format);
        EXPECT_EQ(d.xResolution, c.xdpi);
        EXPECT_EQ(d.yResolution, c.ydpi);
        const pngtif::Pnm ref = tiff2rgba(dir, fixture(c.file));
        ASSERT_TRUE(ref.valid());
        // firstDifference answers a text, empty when the pictures agree, so a failure prints the
        // place instead of a bare false.
        EXPECT_EQ(pngtif::firstDifference(d, ref), "");
    }
}

// One preview request with its answer. request.pixels points into the pixels vector: moving the
// struct keeps that pointer good, but in a copy it would still point at the buffer of the
// original.
struct Preview {
    uint8_t result = 255;
    GPreviewRequest request;
    std::vector<uint8_t> pixels;
};

Preview preview(const std::string& path, int boxWidth, int boxHeight)
{
    Preview p;
    // The box starts as 0xEE throughout, so expectSampled can tell pixels the loader never wrote.
    p.pixels.assign(std::size_t(boxWidth) * std::size_t(boxHeight) * 4, 0xEE);
    p.request.boxWidth = boxWidth;
    p.request.boxHeight = boxHeight;
    p.request.pixels = p.pixels.data();
    // Declared before the image, so the pool is destroyed after the image that was made from it.
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.newImage());
    p.result = image->open(path.c_str(), &p.request);
    return p;
}

// Every preview pixel against the full decode at its nearest source pixel;
// the alpha byte is 0.
void expectSampled(const Preview& p, const pngtif::Decoded& full)
{
    // These are divisors below, so callers assert a successful result before they come here.
    const int pw = p.request.previewWidth, ph = p.request.previewHeight;
    // Steps are 16.16 fixed point, rounded down. For a full width of 31 and a previewWidth of 11,
    // stepX is 184692, so x = 10 samples column 1846920 >> 16 = 28. The 64-bit product matters
    // from a width of 32768 on, where 32 signed bits overflow.
    const int64_t stepX = int64_t(full.width) * 65536 / pw;
    const int64_t stepY = int64_t(full.height) * 65536 / ph;
    for (int y = 0; y < p.request.boxHeight; ++y)
        for (int x = 0; x < p.request.boxWidth; ++x) {
            // Rows are boxWidth pixels apart, not previewWidth, even when the preview is narrower
            // than the box.
            const uint8_t* got = p.pixels.data() + (int64_t(y) * p.request.boxWidth + x) * 4;
            // Right of and below the preview the box must still hold the fill value.
            if (x >= pw || y >= ph) {
                ASSERT_EQ(got[0], 0xEE) << x << "," << y;
                continue;
            }
            const uint8_t* want = full.pixel(int((x * stepX) >> 16), int((y * stepY) >> 16));
            // Three bytes are compared, since alpha differs by design: 0 in a preview, 255 in a
            // full decode.
            ASSERT_EQ(std::memcmp(got, want, 3), 0) << x << "," << y;
            ASSERT_EQ(got[3], 0) << x << "," << y;
        }
}

TEST(GImageLoaderTIF, PreviewReadsStripBlocks)
{
    // The expected sizes agree with a 37 x 23 source scaled to fit the box with fractions cut: a
    // box of 9 x 30 gives 9 x 5, as 23 * 9 / 37 is 5.59, and a box of 20 x 5 gives 8 x 5, as 37 *
    // 5 / 23 is 8.04.
    const struct {
        const char* file;
        int boxWidth, boxHeight, previewWidth, previewHeight;
    } cases[] = {
        {"plain.tif", 10, 10, 10, 6},     // RowsPerStrip 73 above the height 23
        {"lzw.tif", 64, 64, 37, 23},      // not enlarged
        {"separate.tif", 20, 5, 8, 5},
        {"jpeg.tif", 12, 12, 12, 7},
        {"grey.tif", 9, 30, 9, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight));
        const Preview p = preview(fixture(c.file), c.boxWidth, c.boxHeight);
        ASSERT_EQ(p.result, kResultOk);
        // Asserted before sampling, because expectSampled takes the size from the request and
        // would follow a wrong one.
        ASSERT_EQ(p.request.previewWidth, c.previewWidth);
        ASSERT_EQ(p.request.previewHeight, c.previewHeight);
        expectSampled(p, pngtif::decode(fixture(c.file)));
    }
}

TEST(GImageLoaderTIF, PreviewOfStripLayouts)
{
    ghtest::ScratchDir dir;
    // With 29 rows, strips of 4 and strips of 7 both leave a last strip of a single row. The value
    // 4294967295 is the largest a 32-bit tag can hold, and 0 makes writeTiff leave the tag out.
    const struct {
        const char* name;
        uint32_t rowsPerStrip;
    } cases[] = {
        {"one strip 4294967295", 4294967295u}, {"strips of 4", 4}, {"strips of 7", 7}, {"no tag", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "strips.tif";
        writeTiff(path, 31, 29, c.rowsPerStrip, -1, -1, -1);
        // Confirms that the extreme value really stands in the file; if libtiff had replaced it,
        // this case would test an ordinary strip.
        if (c.rowsPerStrip == 4294967295u) {
            EXPECT_NE(pngtif::run("tiffdump " + quoted(path)).find("RowsPerStrip (278) LONG (4) 1<4294967295>"),
                      std::string::npos);
        }
        const pngtif::Decoded full = pngtif::decode(path);
        ASSERT_EQ(full.readResult, kResultOk);
        // Strips of 4 make 8 strips of these 29 rows, and a box of 5 samples at most 5 rows, so
        // whole strips lie between the sampled ones.
        for (int box : {29, 11, 5}) {
            const Preview p = preview(path, box, box);
            ASSERT_EQ(p.result, kResultOk) << box;
            expectSampled(p, full);
        }
    }
}

// Files of several read windows (256 kB): strips of 7 rows that straddle
// the window's ends, and one strip larger than the window, read past it.
// Every pixel is what writeTiff put, opaque; the preview samples the rows.
TEST(GImageLoaderTIF, FilesLargerThanTheReadWindowDecodeWhole)
{
    ghtest::ScratchDir dir;
    // A row is 2100 bytes and the file's pixels are 630000, more than two windows of 262144. A
    // strip of 7 rows is 14700 bytes, which doesn't divide the window evenly, so strips cross its
    // ends; with 0 the single strip is all 630000 bytes.
    const int width = 700;
    const int height = 300;
    for (uint32_t rowsPerStrip : {7u, 0u}) {
        SCOPED_TRACE(rowsPerStrip);
        const std::string path = dir / "large.tif";
        writeTiff(path, width, height, rowsPerStrip, -1, -1, -1);
        const pngtif::Decoded d = pngtif::decode(path);
        ASSERT_EQ(d.readResult, kResultOk);
        // Counted and reported once, as a broken decode could otherwise print up to 210000
        // failures.
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = d.pixel(x, y);
                const int i = x * 3;
                // File byte i is red and lands in p[2]. At x = 1, y = 2 the index i is 3, so red
                // is 31, green 34 and blue 37.
                if (p[2] != uint8_t(y * 11 + i * 3) || p[1] != uint8_t(y * 11 + (i + 1) * 3) ||
                    p[0] != uint8_t(y * 11 + (i + 2) * 3) || p[3] != 255)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        const Preview p = preview(path, 50, 50);
        ASSERT_EQ(p.result, kResultOk);
        expectSampled(p, d);
    }
}

TEST(GImageLoaderTIF, TiledFileHasNoPreviewButReads)
{
    // The refusal belongs to the preview request: the same tiled file opens and reads in a full
    // decode.
    EXPECT_EQ(preview(fixture("tiled.tif"), 16, 16).result, kResultUnsupportedVariant);
    const pngtif::Decoded d = pngtif::decode(fixture("tiled.tif"));
    EXPECT_EQ(d.openResult, kResultOk);
    EXPECT_EQ(d.readResult, kResultOk);
}

TEST(GImageLoaderTIF, ResolutionTags)
{
    ghtest::ScratchDir dir;
    // Each axis stands alone: a missing one gives 0 while the other keeps its value. A missing
    // unit counts as inches, but RESUNIT_NONE gives 0. Per-centimetre values are multiplied by
    // 2.54, and 118.11 gives 299.9994, expected as 300; per-inch values lose their fraction, 299.9
    // to 299. Values above 4294967295 give 0 rather than a wrapped number.
    const struct {
        const char* name;
        int unit;
        double x, y;
        uint32_t xdpi, ydpi;
    } cases[] = {
        {"centimetre", RESUNIT_CENTIMETER, 118.11, 47.25, 300, 120},
        {"inch", RESUNIT_INCH, 299.9, 72, 299, 72},
        {"unit missing", -1, 150, 200.5, 150, 200},
        {"x missing", RESUNIT_INCH, -1, 96, 0, 96},
        {"none", -1, -1, -1, 0, 0},
        {"no absolute unit", RESUNIT_NONE, 300, 300, 0, 0},
        {"beyond 32 bits", RESUNIT_INCH, 1e12, 5e9, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "res.tif";
        writeTiff(path, 3, 2, 2, c.unit, c.x, c.y);
        // A new loader, pool and image for each case, so no resolution can linger from the case
        // before.
        GImageLoaderTIF loader;
        GImageLoaderPool pool;
        GImage image(&pool);
        ASSERT_EQ(loader.open(path.c_str(), image, nullptr), kResultOk);
        EXPECT_EQ(image.xResolution, c.xdpi);
        EXPECT_EQ(image.yResolution, c.ydpi);
    }
}

// Collects what reaches libtiff's process-wide error handler.
std::string g_globalErrors;

void recordError(const char* module, const char* format, va_list args)
{
    // vsnprintf cuts longer messages to fit and still ends them with a zero.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    // The module may be null, which std::string can't be built from. The "module: text" form is
    // compared literally in ReadErrorsStayWithTheHandle.
    g_globalErrors += std::string(module ? module : "") + ": " + text + "\n";
}

TEST(GImageLoaderTIF, ReadErrorsStayWithTheHandle)
{
    ghtest::ScratchDir dir;
    // The string is global and would keep messages from an earlier run in the same process.
    g_globalErrors.clear();
    // The handler belongs to the whole process and is put back on the last line. The checks in
    // this test are all EXPECT for that reason: an ASSERT would return early and leave recordError
    // installed.
    const TIFFErrorHandler previous = TIFFSetErrorHandler(recordError);
    const std::string good = ghtest::readWhole(fixture("plain.tif"));
    // Each entry breaks at a different depth: a foreign signature, a TIFF header with nothing
    // behind it, no bytes at all, and a header followed by zeros where the directory should be.
    const struct {
        const char* name;
        std::string bytes;
        uint8_t open;
    } cases[] = {
        {"png", ghtest::readWhole(fixture("plain.png")), kResultNotThisFormat},
        {"header only", good.substr(0, 8), kResultNotThisFormat},
        {"empty", "", kResultNotThisFormat},
        {"directory missing", good.substr(0, 16) + std::string(2000, '\0'), kResultNotThisFormat},
    };
    GImageLoaderTIF loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("case.tif", c.bytes);
        GImageLoaderPool pool;
        GImage image(&pool);
        EXPECT_EQ(loader.open(path.c_str(), image, nullptr), c.open);
        // readPixels takes the path again and judges the file itself, so it answers the same after
        // a failed open.
        EXPECT_EQ(loader.readPixels(path.c_str(), image), kResultNotThisFormat);
        // The message is found on the loader, while g_globalErrors has to stay empty until the
        // check after the loop.
        EXPECT_NE(loader.lastError.find("TIFF: "), -1);
    }
    GImageLoaderPool pool;
    GImage image(&pool);
    EXPECT_EQ(loader.open((dir / "missing.tif").c_str(), image, nullptr), kResultNotThisFormat);
    EXPECT_EQ(g_globalErrors, "");

    // Saving keeps libtiff's process-wide handlers.
    std::vector<uint8_t> pixels = pattern(4, 3);
    GLayerDesc layer;
    layer.width = 4;
    layer.height = 3;
    layer.pixels = pixels.data();
    image.addLayer(layer);
    const std::string unwritable = dir / "no/such/folder.tif";
    EXPECT_EQ(loader.save(unwritable.c_str(), image), kResultIOError);
    // Unlike reading, a failed save does report through the process-wide handler: the module is
    // the path, and recordError adds the colon and line end.
    EXPECT_EQ(g_globalErrors, unwritable + ": Can not open output image\n");
    TIFFSetErrorHandler(previous);
}

TEST(GImageLoaderTIF, ReadPixelsNeedsTheOpenedSizeAndAPixelBuffer)
{
    GImageLoaderTIF loader;
    GImageLoaderPool pool;
    GImage image(&pool);
    ASSERT_EQ(loader.open(fixture("lzw.tif").c_str(), image, nullptr), kResultOk);
    // open has made the layer with its size but no pixel buffer; the caller has to supply one.
    EXPECT_EQ(loader.readPixels(fixture("lzw.tif").c_str(), image), kResultNoPixelBuffer);
    std::vector<uint8_t> pixels(37 * 23 * 4);
    // The layer borrows the vector's memory, 37 * 23 * 4 = 3404 bytes, so the vector must outlive
    // the read.
    image.layers[0].pixels = pixels.data();
    EXPECT_EQ(loader.readPixels(fixture("lzw.tif").c_str(), image), kResultOk);
    // The buffer is still large enough; the refusal comes from the height no longer matching the
    // 23 rows of the file.
    image.layers[0].height = 22;
    EXPECT_EQ(loader.readPixels(fixture("lzw.tif").c_str(), image), kResultBadHeader);
}

TEST(GImageLoaderTIF, PreviewWithoutMemoryGives12)
{
    GImageLoaderTIF loader;
    GImageLoaderPool pool;
    GImage image(&pool);
    std::vector<uint8_t> box(16 * 16 * 4);
    GPreviewRequest request;
    request.boxWidth = request.boxHeight = 16;
    request.pixels = box.data();
    // Created last, so the pool, image and box are set up before allocations begin to fail. It
    // stays in force through the call to open.
    plat::ScopedAllocationFailure noMemory(0);
    EXPECT_EQ(loader.open(fixture("plain.tif").c_str(), image, &request), kResultNoMemory);
}

// Saves one layer through GImage::save rather than the loader, so these tests also cover how
// GImage replaces the target file. The pixels are borrowed, four bytes each.
uint8_t saveTiff(const std::string& path, std::vector<uint8_t>& pixels, int width, int height, int compression,
                 uint32_t dpi)
{
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.newImage());
    image->setFormat(kFormatTIF);
    image->encodeParams()->setInt("Compression", compression);
    GLayerDesc layer;
    layer.width = width;
    layer.height = height;
    layer.pixelFormat = 32;
    layer.pixels = pixels.data();
    image->addLayer(layer);
    image->xResolution = image->yResolution = dpi;
    return image->save(path.c_str());
}

TEST(GImageLoaderTIF, SavesStripsThatTiffdumpAndTifftopnmRead)
{
    ghtest::ScratchDir dir;
    // 37 x 3 bytes a row: libtiff's default strip of 8 kB holds 73 rows, so
    // 100 rows are a strip of 73 and one of 27.
    const int w = 37, h = 100;
    std::vector<uint8_t> pixels = pattern(w, h);
    // The first column is the "Compression" parameter, the second the TIFF code it must produce: 1
    // is uncompressed, 32773 PackBits, 5 LZW and 32946 Deflate. The value 7 is written
    // uncompressed. The horizontal predictor is expected with LZW and Deflate.
    const struct {
        int value;
        const char* compression;
        bool predictor;
    } cases[] = {
        {0, "Compression (259) SHORT (3) 1<1>", false},
        {1, "Compression (259) SHORT (3) 1<32773>", false},
        {2, "Compression (259) SHORT (3) 1<5>", true},
        {3, "Compression (259) SHORT (3) 1<32946>", true},
        {7, "Compression (259) SHORT (3) 1<1>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string path = dir / "saved.tif";
        ASSERT_EQ(saveTiff(path, pixels, w, h, c.value, 72), kResultOk);
        const std::string dump = pngtif::run("tiffdump " + quoted(path));
        EXPECT_NE(dump.find(c.compression), std::string::npos) << dump;
        // Compared with the flag, so a predictor tag where none belongs fails too.
        EXPECT_EQ(dump.find("Predictor (317) SHORT (3) 1<2>") != std::string::npos, c.predictor) << dump;
        for (const char* tag : {"ImageWidth (256) SHORT (3) 1<37>", "ImageLength (257) SHORT (3) 1<100>",
                                "BitsPerSample (258) SHORT (3) 3<8 8 8>", "Photometric (262) SHORT (3) 1<2>",
                                "Orientation (274) SHORT (3) 1<1>", "SamplesPerPixel (277) SHORT (3) 1<3>",
                                "RowsPerStrip (278) SHORT (3) 1<73>", "XResolution (282) RATIONAL (5) 1<72>",
                                "YResolution (283) RATIONAL (5) 1<72>", "PlanarConfig (284) SHORT (3) 1<1>",
                                "ResolutionUnit (296) SHORT (3) 1<2>"})
            EXPECT_NE(dump.find(tag), std::string::npos) << tag << "\n" << dump;
        // Sizes are known in advance for uncompressed strips alone: 73 * 111 = 8103 and 27 * 111 =
        // 2997.
        if (c.value == 0) {
            EXPECT_NE(dump.find("StripByteCounts (279) SHORT (3) 2<8103 2997>"), std::string::npos) << dump;
        }
        const pngtif::Pnm ref = pngtif::parsePnm(pngtif::run("tifftopnm " + quoted(path)));
        ASSERT_TRUE(ref.valid());
        ASSERT_EQ(ref.width, w);
        ASSERT_EQ(ref.height, h);
        // Channel k counts from red, the memory from blue. For x = 1, y = 2 the pixel starts at
        // byte 300, so red is byte 302 and blue byte 300. The alpha bytes of the pattern aren't
        // saved.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(ref.value8(x, y, k), pixels[std::size_t((y * w + x) * 4 + 2 - k)]) << x << "," << y;
    }
}

TEST(GImageLoaderTIF, FailedSaveKeepsTheOldFile)
{
    ghtest::ScratchDir dir;
    const std::string path = dir.write("old.tif", "old bytes");
    std::vector<uint8_t> pixels = pattern(60, 200);
    // The pixels alone take 60 * 3 * 200 = 36000 bytes, so the largest budget leaves nothing for
    // the header and directory, and the smallest fails at once.
    for (int64_t budget : {0, 7, 100, 20000, 36000}) {
        SCOPED_TRACE(budget);
        uint8_t result;
        {
            // The inner block ends the forced failure before the old file is checked.
            plat::ScopedWriteFailure failure(budget);
            result = saveTiff(path, pixels, 60, 200, 0, 72);
        }
        EXPECT_NE(result, kResultOk);
        EXPECT_EQ(ghtest::readWhole(path), "old bytes");
        EXPECT_EQ(ghtest::folderListing(dir.path()), "old.tif");
    }
    // The same save succeeds without a budget, which shows that the failures above came from the
    // budget.
    EXPECT_EQ(saveTiff(path, pixels, 60, 200, 0, 72), kResultOk);

    GImageLoaderTIF loader;
    GImageLoaderPool pool;
    GImage image(&pool);
    // An image without any layer has nothing to save.
    EXPECT_EQ(loader.save((dir / "x.tif").c_str(), image), kResultNoPixelBuffer);
}

TEST(GImageLoaderTIF, StreamsRoundTripThroughMemory)
{
    const int w = 5, h = 4;
    std::vector<uint8_t> pixels = pattern(w, h);
    GImageLoaderTIF loader;
    // LZW loses nothing, so the pixels can be compared exactly.
    loader.encodeParams.setInt("Compression", 2);
    GImageLoaderPool pool;
    GImage image(&pool);
    GLayerDesc layer;
    layer.width = w;
    layer.height = h;
    layer.pixels = pixels.data();
    image.addLayer(layer);
    // Different values on the two axes, so swapping them would be noticed.
    image.xResolution = 96;
    image.yResolution = 150;
    // libtiff appends at the stream's end, so it writes into a file.
    GTmpFileStream out;
    ASSERT_EQ(loader.saveTo(out, image), kResultOk);
    ASSERT_TRUE(out.seek(0, GStream::OriginEnd));
    const int32_t size = out.tell();
    ASSERT_GT(size, 0);
    std::vector<uint8_t> block(static_cast<std::size_t>(size));
    // The read continues from the stream's position, which the size measurement left at the end.
    ASSERT_TRUE(out.seek(0, GStream::OriginBegin));
    ASSERT_EQ(out.read(block.data(), size), size);

    GImage back(&pool);
    GMemStream in(block.data(), int(block.size()), GStream::AccessRead);
    ASSERT_EQ(loader.openFrom(in, back, nullptr), kResultOk);
    EXPECT_EQ(back.xResolution, 96u);
    EXPECT_EQ(back.yResolution, 150u);
    EXPECT_EQ(back.pixelFormat, 24);
    std::vector<uint8_t> read(pixels.size());
    back.layers[0].pixels = read.data();
    // A second stream over the same block starts at its beginning, whatever position openFrom left
    // the first one at.
    GMemStream again(block.data(), int(block.size()), GStream::AccessRead);
    ASSERT_EQ(loader.readPixelsFrom(again, back), kResultOk);
    // The saved file has no alpha, so each fourth byte comes back as 255 instead of its pattern
    // value.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(read[i], i % 4 == 3 ? 255 : pixels[i]) << i;
}

}  // namespace
