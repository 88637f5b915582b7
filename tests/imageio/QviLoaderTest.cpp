// The QVI loader over memory streams: a file built here field by field from
// the record layout reads back as laid out and is written back byte for byte
// (but for the magic and the background alpha); the preview composite; files
// cut short; what the writer refuses.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "GStream.h"
#include "MixOp.h"

namespace {

// Checks the QVI loader against files put together byte by byte without its help. qvi turns Block
// records into a file, readQvi opens it and fetches the pixels into a Read, and saveQvi goes the
// other way, so tests can compare fields, pixels or whole files. Opening has to succeed before
// pixels are fetched, because it supplies the layer sizes from which the buffers are made. The
// images share one loader pool, built on first use.
GImageLoaderPool& pool()
{
    static GImageLoaderPool thePool;
    return thePool;
}

// High byte first: 96 becomes 00 60. A negative number is handed over as its low 16 bits, so -10
// arrives as 0xfff6 and is written as ff f6.
void be16(std::string& s, unsigned v)
{
    s += char(v >> 8 & 255);
    s += char(v & 255);
}

// The defaults give a visible 1 x 1 layer at the origin. pixels has no default and must be filled
// to match the size, since qvi appends it unchecked.
struct Block {
    int width = 1;
    int height = 1;
    int x = 0;
    int y = 0;
    int transparency = 0;
    int mixOp = 0;
    int hidden = 0;  // the byte as written: 0 visible, anything else hidden
    std::string name;
    std::string pixels;  // width * height * 4 bytes
};

// Steps by 37 modulo 256: seed 1 gives 1, 38, 75, 112. As 37 is odd, no value repeats within 256
// bytes, so a shifted pixel shows in a comparison.
std::string pattern(size_t n, int seed)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += char((seed + 37 * i) & 255);
    return s;
}

// The file as the record layout has it.
std::string qvi(const char* magic, int width, int height, const std::string& background,
                const std::vector<Block>& blocks, bool endByte = true)
{
    // The header comes to 13 bytes: four of magic, four 16-bit numbers and one single byte. The
    // tests below count their offsets from that.
    std::string s = magic;
    be16(s, unsigned(width));
    be16(s, unsigned(height));
    be16(s, 72);
    be16(s, 96);
    s += char(24);
    s += background;
    for (const Block& b : blocks) {
        s += char(1);
        be16(s, unsigned(b.width));
        be16(s, unsigned(b.height));
        be16(s, unsigned(b.x) & 0xffff);
        be16(s, unsigned(b.y) & 0xffff);
        s += char(b.transparency);
        s += char(b.mixOp);
        s += char(b.hidden);
        // Longer names are cut to 64 bytes and shorter ones padded with zeros, so a name of 64 or
        // more has no terminator. The whole block head is 1 + 8 + 3 + 64 = 76 bytes.
        std::string name = b.name.substr(0, 64);
        name.resize(64, '\0');
        s += name;
        s += b.pixels;
    }
    if (endByte)
        s += char(0);
    return s;
}

// Both codes start at 255, so a read still at 255 tells that opening failed and no pixels were
// asked for.
struct Read {
    uint8_t open = 255;
    uint8_t read = 255;
    GLayerDescs layers;
    std::vector<std::string> pixels;
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
    PixelFormat pixelFormat = 0;
};

Read readQvi(std::string bytes)
{
    Read r;
    GImage image(&pool());
    GMemStream in(&bytes[0], int(bytes.size()), GStream::AccessRead);
    r.open = image.openStream(in, kFormatQVI, nullptr);
    if (r.open != kResultOk)
        return r;
    // Sized once before the loop: each descriptor keeps a pointer into its string, and growing the
    // vector later could move the strings and leave those pointers stale.
    r.pixels.resize(size_t(image.layers.count()));
    for (int i = 0; i < image.layers.count(); ++i) {
        GLayerDesc& layer = image.layers[i];
        r.pixels[size_t(i)].assign(size_t(layer.width) * size_t(layer.height) * 4, '\x11');
        layer.pixels = reinterpret_cast<uint8_t*>(&r.pixels[size_t(i)][0]);
        layer.pixelFormat = 32;
    }
    // The pixel pass starts from the first byte of the file again, so it gets a stream of its own.
    GMemStream again(&bytes[0], int(bytes.size()), GStream::AccessRead);
    r.read = image.readPixelsFromStream(again);
    r.layers = image.layers;
    r.xResolution = image.xResolution;
    r.yResolution = image.yResolution;
    r.pixelFormat = image.pixelFormat;
    return r;
}

// The image's format must be set beforehand, or the cast finds no stream loader. room caps the
// output, so a small value forces a short write; the result is cut to the stream's position.
std::string saveQvi(GImage& image, uint8_t& code, int room = 1 << 16)
{
    std::string out(size_t(room), '\0');
    GMemStream stream(&out[0], room, GStream::AccessReadWrite);
    code = dynamic_cast<GStreamImageLoader*>(image.loader())->save(stream, image);
    out.resize(size_t(stream.tell()));
    return out;
}

std::string withOpaqueAlpha(std::string pixels)
{
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = '\xff';
    return pixels;
}

// 72 characters, so the 70 used in the script and the whole text both overrun the name field and
// must end up as the same 64.
const std::string kSeventy = "Ein sehr langer Objektname, der ueber vierundsechzig Zeichen hinaus geht";

// The two layers differ in every stored field, so a value taken from the wrong block is noticed.
// Pixel lengths follow the sizes: 2 * 3 * 4 = 24 and 3 * 1 * 4 = 12.
std::vector<Block> scriptedBlocks()
{
    Block hidden;
    hidden.width = 2;
    hidden.height = 3;
    hidden.x = -10;
    hidden.y = -3;
    hidden.transparency = 40;
    hidden.mixOp = mixop::Multiply;
    hidden.hidden = 1;
    hidden.name = "Schatten";
    hidden.pixels = pattern(24, 5);
    Block named;
    named.width = 3;
    named.height = 1;
    named.x = 1;
    named.y = 1;
    named.mixOp = mixop::Difference;
    named.name = kSeventy.substr(0, 70);
    named.pixels = pattern(12, 9);
    return {hidden, named};
}

TEST(QviLoaderTest, OnlyAHiddenByteOfZeroShowsTheLayer)
{
    for (int byte : {0, 1, 2, 255}) {
        SCOPED_TRACE(byte);
        Block b;
        b.hidden = byte;
        b.pixels = pattern(4, 3);
        const Read r = readQvi(qvi("QVIF", 1, 1, pattern(4, 1), {b}));
        ASSERT_EQ(r.read, kResultOk);
        ASSERT_EQ(r.layers.count(), 2);
        EXPECT_EQ(r.layers[1].visible, byte == 0);
    }
}

TEST(QviLoaderTest, ReadsTheRecordTableAndWritesItBack)
{
    const std::string background = pattern(4 * 2 * 4, 1);
    const std::vector<Block> blocks = scriptedBlocks();
    const Read r = readQvi(qvi("QVIF", 4, 2, background, blocks));
    ASSERT_EQ(r.open, kResultOk);
    ASSERT_EQ(r.read, kResultOk);
    EXPECT_EQ(r.pixelFormat, 32u);
    EXPECT_EQ(r.xResolution, 72u);
    EXPECT_EQ(r.yResolution, 96u);
    ASSERT_EQ(r.layers.count(), 3);
    EXPECT_EQ(r.layers[0].width, 4);
    EXPECT_EQ(r.layers[0].height, 2);
    // The background comes back as not visible, although its part of the file has no hidden byte.
    EXPECT_FALSE(r.layers[0].visible);
    EXPECT_EQ(r.pixels[0], withOpaqueAlpha(background));
    EXPECT_EQ(r.layers[1].x, -10);
    EXPECT_EQ(r.layers[1].y, -3);
    EXPECT_EQ(r.layers[1].width, 2);
    EXPECT_EQ(r.layers[1].height, 3);
    EXPECT_EQ(r.layers[1].transparency, 40);
    EXPECT_EQ(r.layers[1].mixOp, mixop::Multiply);
    EXPECT_FALSE(r.layers[1].visible);
    EXPECT_EQ(r.layers[1].name, "Schatten");
    EXPECT_EQ(r.pixels[1], blocks[0].pixels);
    EXPECT_TRUE(r.layers[2].visible);
    EXPECT_EQ(r.layers[2].mixOp, mixop::Difference);
    EXPECT_EQ(std::string(r.layers[2].name.c_str()), kSeventy.substr(0, 64));
    EXPECT_EQ(r.pixels[2], blocks[1].pixels);

    // Written again: the script's bytes with "QVID" and the opaque background.
    GImage image(&pool());
    image.setFormat(kFormatQVI);
    image.xResolution = 72;
    image.yResolution = 96;
    std::vector<std::string> pixels = r.pixels;
    for (int i = 0; i < r.layers.count(); ++i) {
        GLayerDesc layer = r.layers[i];
        layer.pixels = reinterpret_cast<uint8_t*>(&pixels[size_t(i)][0]);
        if (i == 2)
            layer.name = kSeventy.c_str();  // longer than the field
        image.addLayer(layer);
    }
    uint8_t code = 255;
    const std::string written = saveQvi(image, code);
    EXPECT_EQ(code, kResultOk);
    EXPECT_EQ(written, qvi("QVID", 4, 2, withOpaqueAlpha(background), blocks));
    // Offset 50 skips the header (13), the background (32) and the first block's marker, width and
    // height (5), landing on x = -10 and y = -3. Literal bytes pin the byte order without relying
    // on be16.
    EXPECT_EQ(std::memcmp(written.data() + 13 + 32 + 5, "\xff\xf6\xff\xfd", 4), 0);
}

TEST(QviLoaderTest, APictureWithoutObjects)
{
    std::string background = pattern(3 * 2 * 4, 2);
    GImage image(&pool());
    image.setFormat(kFormatQVI);
    GLayerDesc layer;
    layer.width = 3;
    layer.height = 2;
    layer.pixelFormat = 32;
    layer.pixels = reinterpret_cast<uint8_t*>(&background[0]);
    image.addLayer(layer);
    uint8_t code = 255;
    const std::string written = saveQvi(image, code);
    EXPECT_EQ(code, kResultOk);
    ASSERT_EQ(written.size(), 13u + 24u + 1u);
    EXPECT_EQ(written.back(), '\0');
    const Read r = readQvi(written);
    ASSERT_EQ(r.read, kResultOk);
    EXPECT_EQ(r.layers.count(), 1);
}

TEST(QviLoaderTest, HeadersAndListsCutShort)
{
    const std::string background = pattern(4 * 2 * 4, 1);
    const std::string whole = qvi("QVID", 4, 2, background, scriptedBlocks());
    // firstBlock is 45 and secondBlock 45 + 76 + 24 = 145. A cut 20 bytes later falls inside the
    // second head; one 80 bytes later leaves 4 of its 12 pixel bytes.
    const size_t firstBlock = 13 + background.size();
    const size_t secondBlock = firstBlock + 76 + 24;
    struct Case {
        const char* what;
        std::string bytes;
        uint8_t open;
        int layers;
    } cases[] = {
        {"short header", whole.substr(0, 12), kResultIOError, 0},
        {"other magic", "QVIX" + whole.substr(4), kResultNotThisFormat, 0},
        {"zero width", whole.substr(0, 4) + std::string(2, '\0') + whole.substr(6), kResultBadHeader, 0},
        {"background cut", whole.substr(0, firstBlock - 1), kResultIOError, 0},
        {"no end byte", whole.substr(0, whole.size() - 1), kResultOk, 3},
        {"ends between blocks", whole.substr(0, secondBlock), kResultOk, 2},
        {"ends in a block head", whole.substr(0, secondBlock + 20), kResultOk, 2},
        {"ends in a block's pixels", whole.substr(0, secondBlock + 80), kResultOk, 2},
        {"other marker", whole.substr(0, secondBlock) + "\x02" + whole.substr(secondBlock + 1), kResultOk, 2},
    };
    // Damage up to the end of the background fails the open. Damage after it only ends the list:
    // the layers complete so far stay, and the pixel pass must still succeed on that shorter list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readQvi(c.bytes);
        EXPECT_EQ(r.open, c.open);
        if (c.open == kResultOk) {
            EXPECT_EQ(r.read, kResultOk);
            EXPECT_EQ(r.layers.count(), c.layers);
        }
    }
}

TEST(QviLoaderTest, PreviewFitsAndBlendsVisibleNonZeroPixels)
{
    // 400 x 200 into 100 x 100 gives 100 x 50; 50 x 20 stays.
    for (auto size : {std::pair<int, int>{400, 200}, {50, 20}}) {
        std::string bytes = qvi("QVID", size.first, size.second, std::string(size_t(size.first * size.second * 4), '\x40'), {});
        std::vector<uint8_t> box(100 * 100 * 4, 0);
        GPreviewRequest request;
        request.boxWidth = 100;
        request.boxHeight = 100;
        request.pixels = box.data();
        GImage image(&pool());
        GMemStream in(&bytes[0], int(bytes.size()), GStream::AccessRead);
        ASSERT_EQ(image.openStream(in, kFormatQVI, &request), kResultOk);
        EXPECT_EQ(request.previewWidth, size.first == 400 ? 100 : 50);
        EXPECT_EQ(request.previewHeight, size.first == 400 ? 50 : 20);
    }

    // A 3 x 1 background; a visible layer over columns 1 and 2 whose first pixel is 0, and a
    // hidden one over everything.
    const uint32_t bg[3] = {0xff102030, 0xff405060, 0xff708090};
    // Low byte first: 0xff102030 goes out as 30 20 10 ff, which is blue, green, red, alpha.
    std::string background;
    for (uint32_t v : bg)
        for (int k = 0; k < 4; ++k)
            background += char(v >> (8 * k) & 255);
    Block visible;
    visible.width = 2;
    visible.x = 1;
    visible.transparency = 30;
    visible.mixOp = mixop::Addition;
    const uint32_t upper = 0x80c0a010;
    visible.pixels = std::string(4, '\0');
    for (int k = 0; k < 4; ++k)
        visible.pixels += char(upper >> (8 * k) & 255);
    Block hidden;
    hidden.width = 3;
    hidden.hidden = 1;
    hidden.pixels = std::string(12, '\x7f');
    std::string bytes = qvi("QVID", 3, 1, background, {visible, hidden});
    // One column wider than the picture and prefilled, so a write to the right of the 3 x 1
    // preview can be seen.
    std::vector<uint8_t> box(4 * 2 * 4, 0xee);
    GPreviewRequest request;
    request.boxWidth = 4;
    request.boxHeight = 2;
    request.pixels = box.data();
    GImage image(&pool());
    GMemStream in(&bytes[0], int(bytes.size()), GStream::AccessRead);
    ASSERT_EQ(image.openStream(in, kFormatQVI, &request), kResultOk);
    ASSERT_EQ(request.previewWidth, 3);
    ASSERT_EQ(request.previewHeight, 1);
    auto at = [&](int x) {
        uint32_t v = 0;
        std::memcpy(&v, &box[size_t(x) * 4], 4);
        return v;
    };
    EXPECT_EQ(at(0), bg[0]);
    EXPECT_EQ(at(1), bg[1]);  // the layer pixel 0 leaves it
    EXPECT_EQ(at(2), mixColors(bg[2], upper, mixop::Addition, 30));
    EXPECT_EQ(at(3), 0xeeeeeeeeu);  // right of the preview
}

TEST(QviLoaderTest, WriterRefusesWhatTheFormatCannotHoldAndShortWrites)
{
    std::string pixels(4 * 4, '\x33');
    struct Case {
        const char* what;
        int width;
        int x;
        int room;
        uint8_t code;
    } cases[] = {
        {"fits", 2, -32768, 1 << 12, kResultOk},
        {"x below 16 bits", 2, -32769, 1 << 12, kResultBadHeader},
        {"x above 16 bits", 2, 32768, 1 << 12, kResultBadHeader},
        {"width above 16 bits", 65536, 0, 1 << 12, kResultBadHeader},
        {"short write", 2, 0, 40, kResultIOError},
    };
    // The fitting file takes 13 + 16 + 76 + 8 + 1 = 114 bytes, so 4096 is ample while 40 runs out
    // inside the object's head. -32768 is the lowest signed 16-bit value and passes; 32768 is one
    // too many.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> big(size_t(c.width) * 4, 0);
        GImage image(&pool());
        image.setFormat(kFormatQVI);
        GLayerDesc background;
        background.width = 2;
        background.height = 2;
        background.pixelFormat = 32;
        background.pixels = reinterpret_cast<uint8_t*>(&pixels[0]);
        image.addLayer(background);
        GLayerDesc object;
        object.width = c.width;
        object.height = 1;
        object.x = c.x;
        object.pixelFormat = 32;
        object.pixels = big.data();
        image.addLayer(object);
        uint8_t code = 255;
        const std::string written = saveQvi(image, code, c.room);
        EXPECT_EQ(code, c.code);
        // A refusal has to come before the first byte is written, or part of a file would be left
        // behind.
        if (c.code == kResultBadHeader) {
            EXPECT_TRUE(written.empty());
        }
    }
    // Without even a background layer the writer answers with a code of its own.
    GImage empty(&pool());
    empty.setFormat(kFormatQVI);
    uint8_t code = 255;
    saveQvi(empty, code);
    EXPECT_EQ(code, kResultLayerCount);
}

}  // namespace
