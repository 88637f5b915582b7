/*
 * Checks reading and writing of GIF pictures, and some icon files on the read side, mostly by
 * comparing pixels with what other decoders make of the same file. Pictures meet as Rgba: fixtures
 * go through kittest::decode and giftopnm, and synthetic ones are saved through GImage first and
 * then read back by our loader and by foreign ones. Error cases drive a GCxImageLoader directly,
 * because its result code, its lastError and the cxImage left in the image are what they examine.
 * The last test goes up to LoaderSrv, where the user can be warned and can cancel. The commands
 * giftopnm, python3 and convert-im6.q16 must be installed for the comparisons to have a reference.
 */
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GCxImageLoader.h"
#include "GImageLoaderGIF.h"
#include "GImageLoaderPool.h"
#include "GResString.h"
#include "GifCodec.h"
#include "KitTestSupport.h"
#include "LoaderSrv.h"
#include "Picture.h"
#include "PlatMemory.h"
#include "PlatMessage.h"
#include "PlatWinTypes.h"
#include "Resampler.h"

namespace {

using kittest::Rgba;

// The first image giftopnm gives for the file, or an empty Rgba when its output holds none. Its
// error text is dropped, so a missing tool shows up only as a failed comparison.
Rgba giftopnm(const std::string& path)
{
    const auto images = kittest::readNetpbm(kittest::capture("giftopnm " + kittest::quote(path) + " 2>/dev/null"));
    return images.empty() ? Rgba() : images[0];
}

TEST(GImageLoaderGIFTest, FixturesDecodeAsGiftopnmDoes)
{
    struct Case {
        const char* file;
        int width;
        int height;
        PixelFormat pixelFormat;
    };
    const Case cases[] = {
        {"pamtogif.gif", 23, 17, 108},
        {"interlaced.gif", 23, 17, 108},
        {"local.gif", 23, 17, 108},
        {"im16.gif", 21, 13, 104},
        {"bw.gif", 9, 5, 101},
        // The frame alone, without the rest of its 40 x 30 screen.
        {"frame.gif", 23, 17, 108},
        // The transparent index shows its colour; the read is opaque.
        {"transparent.gif", 23, 17, 108},
        {"tall.gif", 1, 5000, 108},
        {"animated.gif", 23, 17, 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kittest::fixture(std::string("gif/") + c.file);
        const kittest::Decoded d = kittest::decode(path);
        ASSERT_EQ(d.openResult, kResultOk);
        ASSERT_EQ(d.readResult, kResultOk);
        EXPECT_EQ(d.pixelFormat, c.pixelFormat);
        EXPECT_EQ(d.rgba.width, c.width);
        EXPECT_EQ(d.rgba.height, c.height);
        EXPECT_EQ(kittest::difference(d.rgba, giftopnm(path)), "");
        // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4.
        for (std::size_t i = 3; i < d.rgba.pixels.size(); i += 4)
            ASSERT_EQ(d.rgba.pixels[i], 255);
    }
    // The interlaced file holds the same rows.
    EXPECT_EQ(kittest::difference(kittest::decode(kittest::fixture("gif/interlaced.gif")).rgba,
                                  kittest::decode(kittest::fixture("gif/pamtogif.gif")).rgba),
              "");
}

// Open and readPixels on two loader objects, as the loader service runs
// them: the raster travels in the image.
TEST(GImageLoaderGIFTest, PreviewsAreScaledLinearlyIntoTheBoxWithAlphaZero)
{
    struct Case {
        const char* file;
        int previewWidth;
        int previewHeight;
    };
    // The longer side is brought to 100 and the other follows: tall.gif is 1 x 5000, so its height
    // shrinks by 50 and its width, which would round to nothing, stays at 1.
    const Case cases[] = {
        {"gif/wide.gif", 100, 50},
        {"gif/tall.gif", 1, 100},
        {"ico/small.ico", 50, 20},  // fits: never enlarged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kittest::fixture(c.file);
        // The box is filled with 0xAB beforehand so that pixels the preview does not cover can be
        // told from those it writes.
        std::vector<uint8_t> box(100 * 100 * 4, 0xAB);
        GPreviewRequest request;
        request.boxWidth = 100;
        request.boxHeight = 100;
        request.pixels = box.data();
        std::unique_ptr<GImage> image(kittest::pool().newImage());
        ASSERT_EQ(image->open(path.c_str(), &request), kResultOk);
        EXPECT_EQ(request.previewWidth, c.previewWidth);
        EXPECT_EQ(request.previewHeight, c.previewHeight);

        // The expected preview: the full picture resampled linearly.
        const kittest::Decoded full = kittest::decode(path);
        // The full read is opaque while a preview carries alpha 0, so alpha is cleared before
        // resampling; otherwise the four-byte comparison below would fail on the last byte.
        std::vector<uint8_t> bgra = kittest::toBgra(full.rgba);
        for (std::size_t i = 3; i < bgra.size(); i += 4)
            bgra[i] = 0;
        std::vector<uint8_t> expected(std::size_t(c.previewWidth) * c.previewHeight * 4);
        ASSERT_TRUE(resampleImage(bgra.data(), expected.data(), c.previewWidth, c.previewHeight, full.rgba.width,
                                  full.rgba.height, 4, ResampleLinear));
        // The preview lies in the top left corner of the box and uses the box's row length, while
        // the expected picture is packed at its own width. For small.ico, 50 wide, pixel (5, 2) is
        // at byte (2 * 100 + 5) * 4 = 820 of the box and at (2 * 50 + 5) * 4 = 420 of the expected
        // picture.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const uint8_t* p = &box[(std::size_t(y) * 100 + x) * 4];
                if (x < c.previewWidth && y < c.previewHeight)
                    ASSERT_EQ(std::memcmp(p, &expected[(std::size_t(y) * c.previewWidth + x) * 4], 4), 0)
                        << x << "," << y;
                else
                    ASSERT_EQ(p[0] & p[1] & p[2] & p[3], 0xAB) << x << "," << y;
            }
    }
}

TEST(GImageLoaderGIFTest, FailedOpensLeaveNoRasterAndReadPixelsAnswersTwo)
{
    ghtest::ScratchDir dir;
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. The 11 bytes are the signature, the sizes 23 and 17 in little-endian order and the
    // flags byte; a GIF header has 13, so the file stops two bytes inside it.
    const std::string cut = dir.write("cut.gif", std::string("GIF89a\x17\x00\x11\x00\xf7", 11));
    const std::string none = dir / "missing.gif";
    // A cut header, a missing file and a file of another kind must all give the same answer: a
    // file that cannot be opened has no result code of its own here.
    for (const std::string& path : {cut, none, kittest::fixture("ico/not-an-icon.png")}) {
        SCOPED_TRACE(path);
        std::unique_ptr<GImage> image(kittest::pool().newImage());
        // Setting the format picks the loader without any detection from the file, so even the
        // .png path reaches the GIF loader.
        image->setFormat(kFormatGIF);
        auto* loader = dynamic_cast<GCxImageLoader*>(image->loader());
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->open(path.c_str(), *image, nullptr), kResultNotThisFormat);
        EXPECT_FALSE(loader->lastError.isEmpty());
        EXPECT_EQ(std::string(loader->lastError.c_str()).rfind("GIF: ", 0), 0u) << loader->lastError.c_str();
        EXPECT_EQ(image->cxImage, nullptr);
        EXPECT_EQ(image->layers.count(), 0);
        // The decoded raster is handed from open to readPixels in image->cxImage. After a failed
        // open that is null, and readPixels must say so instead of trying the file again.
        EXPECT_EQ(loader->readPixels(path.c_str(), *image), kResultNoDecodedImage);
    }
}

// Pixel memory that runs out is no fault of the file: 12, and no raster.
TEST(GImageLoaderGIFTest, KitLoadersAnswerTwelveWhenThePixelMemoryRunsOut)
{
    for (const char* file : {"gif/wide.gif", "ico/bmp8.ico", "ico/png.ico"}) {
        SCOPED_TRACE(file);
        const std::string path = kittest::fixture(file);
        std::unique_ptr<GImage> image(kittest::pool().newImage());
        image->setFormat(std::string(file).rfind("gif", 0) == 0 ? kFormatGIF : kFormatICO);
        auto* loader = dynamic_cast<GCxImageLoader*>(image->loader());
        ASSERT_NE(loader, nullptr);
        {
            // The failure is confined to this block. The same loader and image are opened again
            // after it and must succeed, which shows that the failed attempt left nothing behind
            // that hinders a later one.
            plat::ScopedAllocationFailure failing(0);
            EXPECT_EQ(loader->open(path.c_str(), *image, nullptr), kResultNoMemory);
        }
        EXPECT_NE(std::string(loader->lastError.c_str()).find("no memory"), std::string::npos)
            << loader->lastError.c_str();
        EXPECT_EQ(image->cxImage, nullptr);
        EXPECT_EQ(loader->open(path.c_str(), *image, nullptr), kResultOk);
    }
}

TEST(GImageLoaderGIFTest, CompressionChoosesTheKitCoding)
{
    EXPECT_EQ(GImageLoaderGIF::codingOf(0), gifcodec::kCodingNone);
    EXPECT_EQ(GImageLoaderGIF::codingOf(1), gifcodec::kCodingRle);
    EXPECT_EQ(GImageLoaderGIF::codingOf(2), gifcodec::kCodingLzw);
    EXPECT_EQ(GImageLoaderGIF::codingOf(3), gifcodec::kCodingLzw);
    EXPECT_EQ(GImageLoaderGIF::codingOf(-1), gifcodec::kCodingLzw);
    // The kit's numbers are not those of the Compression setting: 0 and 1 change places, so
    // Compression 0 (none) is kit coding 1 and Compression 1 (run length) is kit coding 0. Passing
    // the setting straight through would swap the two.
    EXPECT_EQ(gifcodec::kCodingNone, 1);
    EXPECT_EQ(gifcodec::kCodingRle, 0);
    EXPECT_EQ(gifcodec::kCodingLzw, 2);
}

// Pictures given as RGBA, saved through the GIF loader.
class GifWriteTest : public ::testing::Test {
protected:
    // The file written from the picture with that Compression; "" on failure.
    std::string save(const Rgba& picture, int compression, const std::string& name)
    {
        std::unique_ptr<GImage> image(kittest::pool().newImage());
        image->setFormat(kFormatGIF);
        // The layer only points at these bytes, so the vector has to live until save has returned.
        std::vector<uint8_t> bgra = kittest::toBgra(picture);
        GLayerDesc layer;
        layer.width = picture.width;
        layer.height = picture.height;
        layer.pixelFormat = 32;
        layer.pixels = bgra.data();
        image->addLayer(layer);
        image->encodeParams()->setInt("Compression", compression);
        const std::string path = dir / name;
        return image->save(path.c_str()) == kResultOk ? path : std::string();
    }
    // The stream opens at its end, so the position is the size. The file must exist: tellg gives
    // -1 on a failed stream, which becomes a huge size_t. Callers first assert that save returned
    // a path.
    static std::size_t fileSize(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        return std::size_t(in.tellg());
    }

    // googletest builds a new fixture object for each test, so tests do not share this folder.
    // Within one test a repeated name such as c0.gif is written over by the next picture.
    ghtest::ScratchDir dir;
};

// Builds a picture of at most the given number of colours. With runs, bands seven rows high are
// split past the middle: for 300 x 200 in 20 colours, pixel (200, 10) has k = (10 / 7) * 3 + 1 =
// 4. For 5000 x 3 in 2 colours, each row is 2501 pixels of colour 0 and then 2499 of colour 1.
Rgba pattern(int width, int height, int colours, bool runs)
{
    Rgba p;
    p.width = width;
    p.height = height;
    p.pixels.resize(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Runs: bands of one colour, some longer than the coder's table.
            const int k = runs ? ((y / 7) * 3 + (x > width / 2 ? 1 : 0)) % colours
                               : (x * 13 + y * 7 + (x * y) % 5) % colours;
            // The third byte, 255 - k, differs for each k below 256, so two values of k never
            // share a colour and up to 256 of them fit a GIF palette exactly. For k = 4 the colour
            // is 148, 151, 251, the middle one being 407 wrapped to a byte.
            uint8_t* q = &p.pixels[(std::size_t(y) * width + x) * 4];
            q[0] = uint8_t(k * 37);
            q[1] = uint8_t(k * 101 + 3);
            q[2] = uint8_t(255 - k);
            q[3] = uint8_t(k * 7);  // alpha is not written
        }
    return p;
}

// Gives the same bytes on each run, since the generator starts from a fixed state and unsigned
// arithmetic wraps. Bits 16 to 23 are taken because the low bits of such a generator repeat after
// short periods. Used where a picture needs more colours than a palette holds.
Rgba noise(int width, int height)
{
    Rgba p;
    p.width = width;
    p.height = height;
    p.pixels.resize(std::size_t(width) * height * 4);
    uint32_t state = 12345;
    for (uint8_t& b : p.pixels) {
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 16);
    }
    return p;
}

TEST_F(GifWriteTest, FewColoursComeBackExactlyInEveryCodingFromEveryReader)
{
    // The last: one run of 90000 pixels, longer than any table entry.
    const Rgba pictures[] = {pattern(37, 23, 200, false), pattern(300, 200, 20, true), pattern(1, 1, 1, false),
                             pattern(5000, 3, 2, true), pattern(300, 300, 1, true)};
    for (const Rgba& picture : pictures) {
        SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height));
        std::size_t sizes[3] = {};
        for (int compression = 0; compression < 3; ++compression) {
            SCOPED_TRACE(compression);
            const std::string path = save(picture, compression, "c" + std::to_string(compression) + ".gif");
            ASSERT_NE(path, "");
            sizes[compression] = fileSize(path);
            EXPECT_EQ(kittest::difference(giftopnm(path), picture), "");
            const auto pil = kittest::decodeWithPil(path);
            ASSERT_EQ(pil.size(), 1u);
            EXPECT_EQ(kittest::difference(pil[0], picture), "");
            const kittest::Decoded ours = kittest::decode(path);
            // The format is 108 even for the one-colour picture, although bw.gif reads as 101: the
            // writer does not shrink the palette to the colours in use.
            EXPECT_EQ(ours.pixelFormat, 108);
            EXPECT_EQ(kittest::difference(ours.rgba, picture), "");
        }
        // The 1 x 1 picture is left out, as a single pixel gives LZW nothing to shorten.
        if (picture.width * picture.height > 100) {
            EXPECT_GT(sizes[0], sizes[2]);
        }
        // Long runs of one index: the run coding beats literals.
        if (picture.width >= 300) {
            // The run coding must stay below a quarter of the uncompressed size. The 5000 x 3
            // picture takes 17805 bytes uncompressed, so its run-coded file may have 4451 at most.
            EXPECT_LT(sizes[1] * 4, sizes[0]) << sizes[0] << " " << sizes[1] << " " << sizes[2];
        }
    }
}

// ImageMagick, giftopnm, PIL and our reader agree on every coding.
TEST_F(GifWriteTest, ManyColoursAreDitheredAlikeInEveryCoding)
{
    const Rgba picture = noise(61, 47);
    Rgba first;
    std::size_t sizes[4] = {};
    for (int compression = 0; compression < 4; ++compression) {
        SCOPED_TRACE(compression);
        const std::string path = save(picture, compression, "n" + std::to_string(compression) + ".gif");
        ASSERT_NE(path, "");
        sizes[compression] = fileSize(path);
        const Rgba reference = giftopnm(path);
        ASSERT_EQ(reference.width, 61);
        const auto pil = kittest::decodeWithPil(path);
        ASSERT_EQ(pil.size(), 1u);
        EXPECT_EQ(kittest::difference(pil[0], reference), "");
        const auto im = kittest::readNetpbm(
            kittest::capture("/usr/bin/convert-im6.q16 " + kittest::quote(path) + " -depth 8 ppm:- 2>/dev/null"));
        ASSERT_EQ(im.size(), 1u);
        EXPECT_EQ(kittest::difference(im[0], reference), "");
        EXPECT_EQ(kittest::difference(kittest::decode(path).rgba, reference), "");
        // Compression 0 runs first and sets the picture the others must equal: the choice of
        // colours and the dithering may not depend on the coding.
        if (compression == 0)
            first = reference;
        else
            EXPECT_EQ(kittest::difference(reference, first), "");
    }
    // Compression 3 is no coding of its own: LZW. (Noise is what LZW cannot
    // shrink: no size order here.)
    EXPECT_EQ(sizes[3], sizes[2]);
}

TEST_F(GifWriteTest, TheErrorDiffusionIsFloydSteinberg)
{
    const Rgba picture = noise(29, 17);
    const std::string path = save(picture, 2, "fs.gif");
    ASSERT_NE(path, "");
    std::string pam = "P7\nWIDTH 29\nHEIGHT 17\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // The length is passed explicitly because pixel bytes may be zero. Rgba already has the byte
    // order that RGB_ALPHA asks for, so the pixels go in unchanged.
    pam.append(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size());
    const std::string source = dir.write("fs.pam", pam);
    const std::string script = std::string(GH_SOURCE_DIR) + "/tests/imageio/gif_dither_reference.py";
    EXPECT_EQ(kittest::capture("/usr/bin/python3 " + kittest::quote(script) + " " + kittest::quote(source) + " " +
                               kittest::quote(path)),
              "same\n");
}

// Uncompressed: every code 9 bits: a clear code, then blocks of 254 literals
// with a clear code between them, the end code.
TEST_F(GifWriteTest, UncompressedCodesStayAtNineBits)
{
    // Three rows give 3, 762, 765 and 3000 pixels. 762 is exactly three blocks of 254 and must not
    // end in an extra clear code; 765 just starts a fourth block.
    for (int width : {1, 254, 255, 1000}) {
        SCOPED_TRACE(width);
        const std::string path = save(noise(width, 3), 0, "u.gif");
        ASSERT_NE(path, "");
        const int64_t pixels = int64_t(width) * 3;
        // One clear code, the literals, a clear code between blocks (the block count rounded up,
        // less one) and the end code. For 762 pixels that is 1 + 762 + 2 + 1 = 766. A block stops
        // at 254 because its literals make a decoder add entries 258 to 510; one more would fill
        // the nine-bit table and widen the next code.
        const int64_t codes = 1 + pixels + (pixels + 253) / 254 - 1 + 1;
        const int64_t dataBytes = (codes * 9 + 7) / 8;
        const int64_t blocks = (dataBytes + 254) / 255;
        // Signature and screen descriptor, 256 palette entries of three bytes, image descriptor,
        // minimum code size, then the data with a length byte per sub-block of up to 255, the
        // empty sub-block and the trailer. For 762 pixels: 862 data bytes in 4 sub-blocks, 1660 in
        // all. An added extension block would break the equality.
        EXPECT_EQ(int64_t(fileSize(path)), 13 + 768 + 10 + 1 + dataBytes + blocks + 1 + 1);
    }
}

TEST_F(GifWriteTest, TheGuardsOfTheWriter)
{
    std::unique_ptr<GImage> image(kittest::pool().newImage());
    image->setFormat(kFormatGIF);
    auto* loader = dynamic_cast<GCxImageLoader*>(image->loader());
    std::vector<uint8_t> pixels(4 * 4 * 4, 9);
    GLayerDesc layer;
    layer.width = 4;
    layer.height = 4;
    layer.pixels = pixels.data();
    image->addLayer(layer);
    const std::string path = dir / "g.gif";
    EXPECT_EQ(loader->save(path.c_str(), *image), kResultPixelFormat);
    // With the format corrected, the number of layers is all that is left to refuse, first two and
    // then none.
    image->layers[0].pixelFormat = 32;
    image->addLayer(image->layers[0]);
    EXPECT_EQ(loader->save(path.c_str(), *image), kResultLayerCount);
    image->layers.clear();
    EXPECT_EQ(loader->save(path.c_str(), *image), kResultLayerCount);
}

TEST_F(GifWriteTest, SavingThroughTheServiceWarnsOfTheColoursOnly)
{
    LoaderHost host;
    LoaderSrv service(new GImageLoaderPool(), &host);
    plat::ScopedMessageRecorder messages;
    GH::Picture picture(GSize(30, 20));
    const std::string path = dir / "bild.gif";
    ASSERT_EQ(service.savePicture(path.c_str(), &picture, kFormatGIF, nullptr), loadersrv::kOk);
    ASSERT_EQ(messages.messages().size(), 1u);
    GString text;
    // The expected message is put together from the same resource strings, with the extension
    // filled into the first, so rewording a resource does not break the test.
    text.format(LoadRStr(loadersrv::kTextColours).c_str(), "gif");
    EXPECT_EQ(messages.messages()[0].text,
              std::string(text.c_str()) + " " + LoadRStr(loadersrv::kTextContinue).c_str());
    const kittest::Decoded back = kittest::decode(path);
    EXPECT_EQ(back.rgba.width, 30);
    EXPECT_EQ(back.rgba.height, 20);

    messages.clear();
    messages.scriptAnswers({plat::MessageAnswer::No});
    // A name of its own keeps the file saved above from being mistaken for one written despite the
    // answer No.
    EXPECT_EQ(service.savePicture((dir / "nein.gif").c_str(), &picture, kFormatGIF, nullptr), loadersrv::kCancelled);
    EXPECT_FALSE(std::filesystem::exists(dir / "nein.gif"));
}

}  // namespace
