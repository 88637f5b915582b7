// The BMP and portable anymap loaders over memory streams: header variants
// and their refusals, the row decoders (run-length coding with deltas
// included), the number reader and the writers' exact bytes.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "GParamSet.h"
#include "GStream.h"

namespace {

struct Decoded {
    uint8_t open = 255;
    uint8_t read = 255;
    int width = 0;
    int height = 0;
    PixelFormat pixelFormat = 0;
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
    std::vector<uint8_t> pixels;  // B G R A

    // Blue, green, red, alpha of pixel (x, y) as one number 0xBBGGRRAA.
    uint32_t at(int x, int y) const
    {
        const uint8_t* p = &pixels[size_t(y * width + x) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
};

GImageLoaderPool& pool()
{
    static GImageLoaderPool thePool;
    return thePool;
}

Decoded decode(GImageFormat format, std::string bytes, bool decodeAlpha = false)
{
    Decoded d;
    GImage image(&pool());
    GMemStream in(&bytes[0], int(bytes.size()), GStream::AccessRead);
    d.open = image.openStream(in, format, nullptr);
    if (d.open != kResultOk)
        return d;
    GLayerDesc& layer = image.layers[0];
    d.width = layer.width;
    d.height = layer.height;
    d.pixelFormat = image.pixelFormat;
    d.xResolution = image.xResolution;
    d.yResolution = image.yResolution;
    d.pixels.assign(size_t(d.width) * size_t(d.height) * 4, 0x11);
    layer.pixels = d.pixels.data();
    layer.pixelFormat = 32;
    if (image.decodeParams())
        image.decodeParams()->setBool("DecodeAlpha", decodeAlpha);
    GMemStream again(&bytes[0], int(bytes.size()), GStream::AccessRead);
    d.read = image.readPixelsFromStream(again);
    return d;
}

void le16(std::string& s, unsigned v)
{
    s += char(v & 255);
    s += char(v >> 8 & 255);
}

void le32(std::string& s, uint32_t v)
{
    le16(s, v & 0xffff);
    le16(s, v >> 16);
}

struct Bmp {
    uint32_t infoSize = 40;
    int32_t width = 1;
    int32_t height = 1;
    unsigned bitCount = 24;
    uint32_t compression = 0;
    uint32_t pixelsPerMeter = 0;
    std::string palette;  // whole entries of the entry size
    std::string data;
    int64_t dataOffset = -1;  // after the palette unless given

    std::string bytes() const
    {
        std::string info;
        le32(info, infoSize);
        if (infoSize == 12) {
            le16(info, unsigned(width));
            le16(info, unsigned(height));
            le16(info, 1);
            le16(info, bitCount);
        } else {
            le32(info, uint32_t(width));
            le32(info, uint32_t(height));
            le16(info, 1);
            le16(info, bitCount);
            le32(info, compression);
            le32(info, 0);
            le32(info, pixelsPerMeter);
            le32(info, pixelsPerMeter);
            le32(info, 0);
            le32(info, 0);
        }
        info.resize(infoSize < 4 ? 4 : infoSize, '\0');
        const uint32_t offset = dataOffset >= 0 ? uint32_t(dataOffset) : uint32_t(14 + infoSize + palette.size());
        std::string s = "BM";
        le32(s, uint32_t(14 + info.size() + palette.size() + data.size()));
        le32(s, 0);
        le32(s, offset);
        return s + info + palette + data;
    }
};

// Palette entries 0..n-1 of 4 bytes: blue i, green 2i, red 3i.
std::string palette(int n)
{
    std::string p;
    for (int i = 0; i < n; ++i) {
        p += char(i);
        p += char(2 * i);
        p += char(3 * i);
        p += '\0';
    }
    return p;
}

uint32_t entry(int i)
{
    return uint32_t(uint8_t(i)) << 24 | uint32_t(uint8_t(2 * i)) << 16 | uint32_t(uint8_t(3 * i)) << 8 | 255;
}

const uint32_t kBlack = 0x000000ff;

TEST(BmpLoaderTest, HeaderVariantsAndRefusals)
{
    struct Case {
        const char* what;
        uint32_t infoSize;
        unsigned bitCount;
        uint32_t compression;
        uint8_t open;
    };
    const Case cases[] = {
        {"40-byte header", 40, 24, 0, kResultOk},
        {"OS/2 core header", 12, 24, 0, kResultOk},
        {"64-byte header", 64, 24, 0, kResultOk},
        {"52-byte header", 52, 24, 3, kResultOk},
        {"V5 header", 124, 24, 0, kResultUnsupportedVariant},
        {"V4 header", 108, 24, 0, kResultUnsupportedVariant},
        {"header size 0", 0, 24, 0, kResultBadHeader},
        {"header size 2", 2, 24, 0, kResultBadHeader},
        {"header size 3", 3, 24, 0, kResultBadHeader},
        // The fields of a 8-byte header are 0 beyond the width: planes 0.
        {"header size 8", 8, 24, 0, kResultBadHeader},
        {"2 bits", 40, 2, 0, kResultUnsupportedVariant},
        {"7 bits", 40, 7, 0, kResultUnsupportedVariant},
        {"embedded JPEG", 40, 24, 4, kResultUnsupportedVariant},
        {"embedded PNG", 40, 24, 5, kResultUnsupportedVariant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bmp b;
        b.infoSize = c.infoSize;
        b.bitCount = c.bitCount;
        b.compression = c.compression;
        b.data = std::string("\x01\x02\x03\x00", 4);
        const Decoded d = decode(kFormatBMP, b.bytes());
        EXPECT_EQ(d.open, c.open);
        if (c.open == kResultOk) {
            EXPECT_EQ(d.read, kResultOk);
            EXPECT_EQ(d.at(0, 0), 0x010203ffu);
        }
    }
    EXPECT_EQ(decode(kFormatBMP, "XM" + std::string(60, '\0')).open, kResultNotThisFormat);
    EXPECT_EQ(decode(kFormatBMP, "").open, kResultIOError);
    EXPECT_EQ(decode(kFormatBMP, "BM\x10").open, kResultIOError);
    Bmp zero;
    zero.width = 0;
    EXPECT_EQ(decode(kFormatBMP, zero.bytes()).open, kResultBadHeader);
    Bmp many;
    many.bitCount = 8;
    many.palette = palette(257);
    EXPECT_EQ(decode(kFormatBMP, many.bytes()).open, kResultBadHeader);
    // Rows missing after a valid header: the file cannot hold the size it
    // declares, refused before a row is allocated.
    Bmp shortRows;
    shortRows.height = 3;
    shortRows.data = std::string(8, '\0');
    EXPECT_EQ(decode(kFormatBMP, shortRows.bytes()).open, kResultBadHeader);
}

TEST(BmpLoaderTest, UncompressedRows)
{
    // 16 bits, 5-5-5 shifted by 3, bottom-up: 0x7FFF, 0x001F / 0x03E0, 0x7C00.
    Bmp b16;
    b16.width = 2;
    b16.height = 2;
    b16.bitCount = 16;
    b16.compression = 3;  // masks are not looked at
    b16.data = std::string("\xe0\x03\x00\x7c\xff\x7f\x1f\x00", 8);
    Decoded d = decode(kFormatBMP, b16.bytes());
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.pixelFormat, 16);
    EXPECT_EQ(d.at(0, 0), 0xf8f8f8ffu);
    EXPECT_EQ(d.at(1, 0), 0xf80000ffu);
    EXPECT_EQ(d.at(0, 1), 0x00f800ffu);
    EXPECT_EQ(d.at(1, 1), 0x0000f8ffu);

    // 32 bits keep their alpha only when asked.
    Bmp b32;
    b32.bitCount = 32;
    b32.data = std::string("\x10\x20\x30\x40", 4);
    EXPECT_EQ(decode(kFormatBMP, b32.bytes(), false).at(0, 0), 0x102030ffu);
    EXPECT_EQ(decode(kFormatBMP, b32.bytes(), true).at(0, 0), 0x10203040u);

    // Top-down: a negative height puts the first stored row at the top.
    Bmp top;
    top.height = -2;
    top.data = std::string("\x01\x01\x01\x00\x02\x02\x02\x00", 8);
    d = decode(kFormatBMP, top.bytes());
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.at(0, 0), 0x010101ffu);
    EXPECT_EQ(d.at(0, 1), 0x020202ffu);

    // 1 bit, width 33: rows of 8 bytes; palette from the offset.
    Bmp b1;
    b1.width = 33;
    b1.bitCount = 1;
    b1.palette = palette(2);
    b1.data = std::string("\x80\x00\x00\x00\x80\x00\x00\x00", 8);
    d = decode(kFormatBMP, b1.bytes());
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.pixelFormat, 101);
    EXPECT_EQ(d.at(0, 0), entry(1));
    EXPECT_EQ(d.at(1, 0), entry(0));
    EXPECT_EQ(d.at(32, 0), entry(1));

    // 4 bits with an OS/2 palette of 3-byte entries; an index beyond the
    // stored entries is black.
    Bmp b4;
    b4.infoSize = 12;
    b4.width = 3;
    b4.bitCount = 4;
    b4.palette = std::string("\x01\x02\x03\x04\x05\x06", 6);
    b4.data = std::string("\x01\xf0\x00\x00", 4);
    d = decode(kFormatBMP, b4.bytes());
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.at(0, 0), 0x010203ffu);
    EXPECT_EQ(d.at(1, 0), 0x040506ffu);
    EXPECT_EQ(d.at(2, 0), kBlack);

    // The pixel data start at the header's offset, past a gap.
    Bmp gap;
    gap.data = std::string("GAP!\x07\x08\x09\x00", 8);
    gap.dataOffset = 54 + 4;
    EXPECT_EQ(decode(kFormatBMP, gap.bytes()).at(0, 0), 0x070809ffu);

    // Resolution: 2835 pixels per metre are 72 dots per inch.
    Bmp res;
    res.pixelsPerMeter = 2835;
    res.data = std::string(4, '\0');
    d = decode(kFormatBMP, res.bytes());
    EXPECT_EQ(d.xResolution, 72u);
    EXPECT_EQ(d.yResolution, 72u);
}

TEST(BmpLoaderTest, RunLengthRows)
{
    // RLE8, 4 x 3, bottom-up: an absolute run of three 7s with its padding
    // byte and a pixel of 1; a run of two 2s, a delta of one row down (the
    // column stays), a run of two 5s and the end of the picture.
    Bmp b8;
    b8.width = 4;
    b8.height = 3;
    b8.bitCount = 8;
    b8.compression = 1;
    b8.palette = palette(16);
    b8.data = std::string("\x00\x03\x07\x07\x07\x00\x01\x01\x00\x00"
                          "\x02\x02\x00\x02\x00\x01"
                          "\x02\x05\x00\x01",
                          20);
    Decoded d = decode(kFormatBMP, b8.bytes());
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.pixelFormat, 108);
    const uint32_t expected[3][4] = {
        {kBlack, kBlack, entry(5), entry(5)},  // landed on by the delta at x 2
        {entry(2), entry(2), kBlack, kBlack},  // left by the delta
        {entry(7), entry(7), entry(7), entry(1)},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(d.at(x, y), expected[y][x]) << x << "," << y;

    // RLE4: (5, 0x12) gives 1, 2, 1, 2, 1; an absolute run of 3 pixels in two
    // bytes needs no padding; a delta two rows down skips a row entirely.
    Bmp b4;
    b4.width = 6;
    b4.height = 4;
    b4.bitCount = 4;
    b4.compression = 2;
    b4.palette = palette(16);
    b4.data = std::string("\x05\x12\x00\x00"
                          "\x00\x03\x34\x50\x00\x02\x00\x02"
                          "\x02\x66\x00\x00",
                          16);
    d = decode(kFormatBMP, b4.bytes());
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.at(0, 3), entry(1));
    EXPECT_EQ(d.at(1, 3), entry(2));
    EXPECT_EQ(d.at(4, 3), entry(1));
    EXPECT_EQ(d.at(5, 3), kBlack);
    EXPECT_EQ(d.at(0, 2), entry(3));
    EXPECT_EQ(d.at(2, 2), entry(5));
    EXPECT_EQ(d.at(3, 2), kBlack);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(d.at(x, 1), kBlack);
    EXPECT_EQ(d.at(2, 0), kBlack);
    EXPECT_EQ(d.at(3, 0), entry(6));
    EXPECT_EQ(d.at(4, 0), entry(6));

    // Runs past the width are cut, then the picture ends; data ending inside
    // a row fail.
    Bmp wide = b8;
    wide.data = std::string("\xff\x01\x00\x01", 4);
    d = decode(kFormatBMP, wide.bytes());
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.at(3, 2), entry(1));
    // The rows after the end of the picture get no pixels: they stay empty.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(d.at(x, y), 0u) << x << "," << y;
    Bmp cut = b8;
    cut.data = std::string("\x02\x01", 2);
    EXPECT_EQ(decode(kFormatBMP, cut.bytes()).read, kResultIOError);
}

TEST(BmpLoaderTest, SavesTwentyFourOrThirtyTwoBits)
{
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
        GImage image(&pool());
        image.setFormat(kFormatBMP);
        image.xResolution = 300;
        image.encodeParams()->setBool("EncodeAlpha", alpha);
        GLayerDesc layer;
        layer.width = 3;
        layer.height = 2;
        layer.pixelFormat = 32;
        layer.pixels = pixels.data();
        image.addLayer(layer);
        std::string out(1024, '\0');
        GMemStream stream(&out[0], int(out.size()), GStream::AccessReadWrite);
        ASSERT_EQ(dynamic_cast<GStreamImageLoader*>(image.loader())->save(stream, image), kResultOk);
        const int rowSize = alpha ? 12 : 12;  // 9 bytes padded to 12 for 24 bits
        ASSERT_EQ(stream.tell(), 54 + 2 * rowSize);
        out.resize(size_t(stream.tell()));
        EXPECT_EQ(out.substr(0, 2), "BM");
        EXPECT_EQ(uint8_t(out[2]), 54 + 2 * rowSize);
        EXPECT_EQ(uint8_t(out[28]), alpha ? 32 : 24);
        EXPECT_EQ(out.substr(38, 8), std::string(8, '\0'));  // no resolution
        // The bottom row first.
        if (alpha)
            EXPECT_EQ(out.substr(54, 4), std::string("\x0d\x0e\x0f\x10", 4));
        else
            EXPECT_EQ(out.substr(54, 12), std::string("\x0d\x0e\x0f\x11\x12\x13\x15\x16\x17\0\0\0", 12));
        const Decoded d = decode(kFormatBMP, out, alpha);
        ASSERT_EQ(d.read, kResultOk);
        EXPECT_EQ(d.at(0, 0), alpha ? 0x01020304u : 0x010203ffu);
    }
}

TEST(PnmLoaderTest, HeadersAndRefusals)
{
    struct Case {
        GImageFormat format;
        const char* bytes;
        uint8_t open;
    };
    const Case cases[] = {
        {kFormatPGM, "P2\n# comment\n3 2\n255\n1 2 3 4 5 6", kResultOk},
        {kFormatPGM, "P2 3 2 65535 1 2 3 4 5 6", kResultBadHeader},
        {kFormatPGM, "P6 1 1 255 abc", kResultUnsupportedVariant},
        {kFormatPBM, "P5 1 1 255 a", kResultUnsupportedVariant},
        {kFormatPPM, "Q6 1 1 255 abc", kResultNotThisFormat},
        {kFormatPGM, "P5 0 1 255 ", kResultBadHeader},
        {kFormatPGM, "P5 1 x 255 a", kResultBadHeader},
        {kFormatPGM, "P5 2147483648 1 255 a", kResultBadHeader},
        {kFormatPGM, "P5 99999999999999999999 1 255 a", kResultBadHeader},
        {kFormatPGM, "P5 1 1 2147483648 a", kResultBadHeader},
        {kFormatPGM, "P5 65536 65536 255 a", kResultBadHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(decode(c.format, c.bytes).open, c.open);
    }
    // A plain value too large inside the pixel data.
    EXPECT_EQ(decode(kFormatPGM, "P2 2 1 255 1 4294967296").read, kResultBadHeader);
}

TEST(PnmLoaderTest, Rows)
{
    Decoded d = decode(kFormatPGM, "P2\n# comment\n3 2\n255\n1 2\n# between\n3 4 5 6");
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.pixelFormat, 208);
    EXPECT_EQ(d.at(0, 0), 0x010101ffu);
    EXPECT_EQ(d.at(2, 0), 0x030303ffu);
    EXPECT_EQ(d.at(2, 1), 0x060606ffu);

    // Plain data that end early read as -1: 255 here; values keep their low byte.
    d = decode(kFormatPPM, "P3 2 1 255 1 2 3 260");
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.at(0, 0), 0x030201ffu);
    EXPECT_EQ(d.at(1, 0), 0xffff04ffu);

    // A character that is no digit reads as -1 and reading goes on after it.
    d = decode(kFormatPGM, "P2 3 2 255 5 x 7 8 # comment\n9");
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.at(0, 0), 0x050505ffu);
    EXPECT_EQ(d.at(1, 0), 0xffffffffu);
    EXPECT_EQ(d.at(2, 0), 0x070707ffu);
    EXPECT_EQ(d.at(1, 1), 0x090909ffu);
    EXPECT_EQ(d.at(2, 1), 0xffffffffu);

    d = decode(kFormatPPM, std::string("P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06", 17));
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.pixelFormat, 24);
    EXPECT_EQ(d.at(1, 0), 0x060504ffu);

    // PBM: 1 black, 0 white; digits may run together; missing ones are black.
    d = decode(kFormatPBM, "P1 4 2 1 0\n0110 1#x\n");
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.pixelFormat, 101);
    const uint32_t w = 0xffffffff, b = 0x000000ff;
    const uint32_t plain[2][4] = {{b, w, w, b}, {b, w, b, b}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(d.at(x, y), plain[y][x]) << x << "," << y;
    d = decode(kFormatPBM, std::string("P4 9 1\n\x80\x80", 9));
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.at(0, 0), b);
    EXPECT_EQ(d.at(1, 0), w);
    EXPECT_EQ(d.at(8, 0), b);
}

std::string savePnm(GImageFormat format, bool binary, const std::vector<uint8_t>& pixels, int width,
                    uint8_t* result = nullptr)
{
    GImage image(&pool());
    image.setFormat(format);
    if (image.encodeParams())
        image.encodeParams()->setBool("BinaryEncoding", binary);
    GLayerDesc layer;
    layer.width = width;
    layer.height = int(pixels.size() / 4 / size_t(width));
    layer.pixelFormat = 32;
    layer.pixels = const_cast<uint8_t*>(pixels.data());
    image.addLayer(layer);
    std::string out(4096, '\0');
    GMemStream stream(&out[0], int(out.size()), GStream::AccessReadWrite);
    const uint8_t code = dynamic_cast<GStreamImageLoader*>(image.loader())->save(stream, image);
    if (result)
        *result = code;
    out.resize(size_t(stream.tell()));
    return out;
}

TEST(PnmLoaderTest, Writers)
{
    // B G R A: red 30, green 60, blue 90; then white.
    const std::vector<uint8_t> two = {90, 60, 30, 255, 255, 255, 255, 255};
    const std::string header = "\n# Created by Glimmerhaus \n2 1\n255\n";
    EXPECT_EQ(savePnm(kFormatPGM, false, two, 2), "P2" + header + "60 255 ");
    EXPECT_EQ(savePnm(kFormatPGM, true, two, 2), "P5" + header + "<\xff");
    EXPECT_EQ(savePnm(kFormatPPM, true, two, 2), "P6" + header + "\x1e<Z\xff\xff\xff");
    EXPECT_EQ(savePnm(kFormatPPM, false, two, 2), "P3" + header + "30 60 90 255 255 255 ");

    // 40 values of 255: a line feed after the 18th and the 36th.
    const std::vector<uint8_t> white(40 * 4, 255);
    const std::string text = savePnm(kFormatPGM, false, white, 40);
    const std::string body = text.substr(text.find("\n255\n") + 5);
    std::string expected;
    for (int i = 1; i <= 40; ++i)
        expected += i % 18 == 0 ? "255 \n" : "255 ";
    EXPECT_EQ(body, expected);

    uint8_t code = 0;
    savePnm(kFormatPBM, true, two, 2, &code);
    EXPECT_EQ(code, kResultCannotSave);
    // A stream that takes no more: the save fails.
    GImage image(&pool());
    image.setFormat(kFormatPPM);
    std::vector<uint8_t> big(64 * 64 * 4, 7);
    GLayerDesc layer;
    layer.width = 64;
    layer.height = 64;
    layer.pixelFormat = 32;
    layer.pixels = big.data();
    image.addLayer(layer);
    std::string small(100, '\0');
    GMemStream stream(&small[0], int(small.size()), GStream::AccessReadWrite);
    EXPECT_EQ(dynamic_cast<GStreamImageLoader*>(image.loader())->save(stream, image), kResultIOError);
}

}  // namespace
