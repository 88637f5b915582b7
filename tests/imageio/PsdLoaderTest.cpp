// The PSD loader over memory streams: documents built here field by field
// (layer records with raw and PackBits channels, empty and offset records,
// indexed, grey and bitmap documents, refused headers) read as laid out; what
// the writer lays down (name padding, opacity, blend keys, PackBits lengths,
// the composite) checked byte by byte and read back.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "GParamSet.h"
#include "GStream.h"
#include "MixOp.h"

namespace {

// One pool serves the whole file: it is built on the first call and lives until the program ends,
// so it outlasts the images that are given its address.
GImageLoaderPool& pool()
{
    static GImageLoaderPool thePool;
    return thePool;
}

// Appends the low 16 bits, high byte first; higher bits are masked away, so a caller passing a
// wider value gets its low half.
void be16(std::string& s, unsigned v)
{
    s += char(v >> 8 & 255);
    s += char(v & 255);
}

// Sends the high half through be16 first, so 150 << 16 | 0x8000 becomes the bytes 00 96 80 00.
void be32(std::string& s, uint32_t v)
{
    be16(s, v >> 16);
    be16(s, v & 0xffff);
}

// The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise spread
// its sign over the higher bytes. There is no range check, so at + 3 has to lie inside the string.
uint32_t getBE32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}

unsigned getBE16(const std::string& s, size_t at)
{
    return unsigned(uint8_t(s[at])) << 8 | uint8_t(s[at + 1]);
}

// A channel: its id and its data (compression word included).
struct Chan {
    int id;
    std::string data;
};

// Puts compression word 0 before the bytes, so an empty channel still takes two bytes.
std::string rawChannel(const std::string& bytes)
{
    std::string s;
    be16(s, 0);
    return s + bytes;
}

// PackBits by runs only (each row one run of its first byte... or literals):
// every row given as one literal, so the decoder's literal path and the table skip show.
std::string packedChannel(const std::string& bytes, int width, int height)
{
    std::string s;
    // Compression word 1 is followed by one 2-byte count for each row, and after these the rows
    // themselves. A row takes width + 1 bytes: the literal header and its pixels.
    be16(s, 1);
    for (int y = 0; y < height; ++y)
        be16(s, unsigned(width + 1));
    for (int y = 0; y < height; ++y) {
        // A literal header n from 0 to 127 announces n + 1 bytes, so a row of 2 pixels starts with
        // 1. That limits this helper to widths of 1 to 128.
        s += char(width - 1);
        s += bytes.substr(size_t(y * width), size_t(width));
    }
    return s;
}

// One layer record as build writes it. Right and bottom are exclusive, so the default rectangle of
// zeros is empty. The key goes out as it stands and has to be four characters long, and the name's
// length has to fit one byte.
struct Rec {
    int top = 0, left = 0, bottom = 0, right = 0;
    std::vector<Chan> channels;
    std::string key = "norm";
    int opacity = 255;
    int flags = 0;
    std::string name;
    std::string padding;  // bytes after the name inside the extra data
};

// The defaults describe a 4 x 3 RGB document of 8 bits without layers, and a test changes the
// fields it is about. Nothing checks that the fields agree with each other, which lets tests build
// contradictory or truncated documents.
struct Doc {
    int version = 1;
    int channels = 3;
    int width = 4;
    int height = 3;
    int depth = 8;
    int mode = 3;
    std::string colourData;
    std::string resources;
    std::vector<Rec> records;
    bool layerSection = true;
    std::string merged;  // compression word and data
};

// Writes the 26-byte header, then colour data, resources and layer section, each behind a 4-byte
// length, and last the merged image, which has no length and simply runs to the end of the string.
std::string build(const Doc& d)
{
    std::string s = "8BPS";
    be16(s, unsigned(d.version));
    s += std::string(6, '\0');
    be16(s, unsigned(d.channels));
    be32(s, uint32_t(d.height));
    be32(s, uint32_t(d.width));
    be16(s, unsigned(d.depth));
    be16(s, unsigned(d.mode));
    be32(s, uint32_t(d.colourData.size()));
    s += d.colourData;
    be32(s, uint32_t(d.resources.size()));
    s += d.resources;
    std::string section;
    // Without records the section stays empty and just its length of zero is written, so the
    // merged image follows at once.
    if (d.layerSection && !d.records.empty()) {
        std::string info;
        be16(info, unsigned(d.records.size()));
        for (const Rec& r : d.records) {
            be32(info, uint32_t(r.top));
            be32(info, uint32_t(r.left));
            be32(info, uint32_t(r.bottom));
            be32(info, uint32_t(r.right));
            be16(info, unsigned(r.channels.size()));
            for (const Chan& c : r.channels) {
                // The mask turns negative ids into their 16-bit form: -1 is stored as ff ff and -2
                // as ff fe.
                be16(info, unsigned(c.id) & 0xffff);
                // The stored length includes the compression word, so a raw channel of 12 pixels
                // is entered as 14.
                be32(info, uint32_t(c.data.size()));
            }
            info += "8BIM" + r.key;
            info += char(r.opacity);
            info += '\0';
            info += char(r.flags);
            info += '\0';
            std::string extra;
            // The extra data opens with a mask block of 4 bytes that a reader has to step over by
            // its length, then an empty block, then the name behind its length byte. The name is
            // not rounded up here, so the next record is found through the length of the extra
            // data: 13 bytes for an empty name without padding, 20 for "Oben" with its three.
            be32(extra, 4);
            extra += "mask";
            be32(extra, 0);
            extra += char(r.name.size());
            extra += r.name + r.padding;
            be32(info, uint32_t(extra.size()));
            info += extra;
        }
        // Channel data comes after the last record, in the order of the records and of the
        // channels within each. A reader that loses count of one channel's length misreads those
        // behind it.
        for (const Rec& r : d.records)
            for (const Chan& c : r.channels)
                info += c.data;
        // The section holds a second length for the records and channel data, so its own length is
        // 4 more than that one.
        be32(section, uint32_t(info.size()));
        section += info;
    }
    be32(s, uint32_t(section.size()));
    return s + section + d.merged;
}

// What one pass of readPsd produced. The codes start at 255, so a step that was never reached does
// not look like kResultOk.
struct Read {
    uint8_t open = 255;
    uint8_t read = 255;
    GLayerDescs layers;
    std::vector<std::string> pixels;
    PixelFormat pixelFormat = 0;
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;

    // Blue, green, red, alpha of pixel (x, y) of layer i as 0xBBGGRRAA.
    uint32_t at(int i, int x, int y) const
    {
        // Rows lie one after another without padding, four bytes a pixel, at the layer's own width
        // and not the canvas width. Coordinates are relative to the layer and are not checked.
        const std::string& p = pixels[size_t(i)];
        const size_t o = size_t(y * layers[i].width + x) * 4;
        return uint32_t(uint8_t(p[o])) << 24 | uint32_t(uint8_t(p[o + 1])) << 16 | uint32_t(uint8_t(p[o + 2])) << 8 |
               uint8_t(p[o + 3]);
    }
};

// Opens the document, gives each layer found a buffer, and then reads the pixels. The bytes are
// taken by value because the memory stream wants a pointer to writable data.
Read readPsd(std::string bytes)
{
    Read r;
    GImage image(&pool());
    GMemStream in(&bytes[0], int(bytes.size()), GStream::AccessRead);
    r.open = image.openStream(in, kFormatPSD, nullptr);
    if (r.open != kResultOk)
        return r;
    // Sized once before the loop, because the layers keep pointers into these strings and a vector
    // that grew later would move them.
    r.pixels.resize(size_t(image.layers.count()));
    for (int i = 0; i < image.layers.count(); ++i) {
        GLayerDesc& layer = image.layers[i];
        // The filler 0x11 makes pixels that the loader leaves unwritten stand out from the zeros
        // and 255s it may write itself.
        r.pixels[size_t(i)].assign(size_t(layer.width) * size_t(layer.height) * 4, '\x11');
        layer.pixels = reinterpret_cast<uint8_t*>(&r.pixels[size_t(i)][0]);
        layer.pixelFormat = 32;
    }
    // The pixels are read through a fresh stream that starts at the first byte again, since
    // opening has already moved the first one.
    GMemStream again(&bytes[0], int(bytes.size()), GStream::AccessRead);
    r.read = image.readPixelsFromStream(again);
    r.layers = image.layers;
    r.pixelFormat = image.pixelFormat;
    r.xResolution = image.xResolution;
    r.yResolution = image.yResolution;
    return r;
}

// Steps of 31 modulo 256 do not repeat within 256 bytes, so a shifted pixel shows, and different
// seeds make swapped channels show. For example, plane(12, 10) starts 10, 41, 72.
std::string plane(int n, int seed)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char((seed + 31 * i) & 255);
    return s;
}

// A canvas-sized bottom record, raw; an empty record with an empty name; a
// 2 x 2 record at (1, 1) in PackBits with opacity 128, "mul " and hidden;
// a record with an empty name and a 70-character one.
Doc layeredRgb()
{
    Doc d;
    d.width = 4;
    d.height = 3;
    Rec bottom;
    bottom.bottom = 3;
    bottom.right = 4;
    bottom.name = "Hintergrund";
    // Ids 0, 1 and 2 are red, green and blue, seeded 0, 10 and 20. There is no channel -1, so the
    // layer has to come out opaque.
    for (int c = 0; c < 3; ++c)
        bottom.channels.push_back({c, rawChannel(plane(12, 10 * c))});
    Rec empty;  // right below left: no layer, its data skipped
    empty.top = 2;
    empty.bottom = 3;
    empty.left = 4;
    empty.right = 0;
    empty.channels.push_back({0, rawChannel("")});
    // These seven bytes do not start with a usable compression word, so trying to decode them, or
    // not stepping over them, would spoil the layers that follow.
    empty.channels.push_back({-1, std::string(7, '\x55')});  // skipped by its stored length
    Rec upper;
    upper.top = 1;
    upper.left = 1;
    upper.bottom = 3;
    upper.right = 3;
    upper.opacity = 128;
    upper.key = "mul ";
    upper.flags = 2;
    upper.name = "Oben";
    upper.padding = std::string(3, '\0');
    // Alpha is stored ahead of the colours, so a reader has to place channels by their id and not
    // by their position in the record.
    upper.channels.push_back({-1, packedChannel(plane(4, 100), 2, 2)});
    upper.channels.push_back({0, packedChannel(plane(4, 1), 2, 2)});
    upper.channels.push_back({1, packedChannel(plane(4, 2), 2, 2)});
    upper.channels.push_back({2, packedChannel(plane(4, 3), 2, 2)});
    // Channel -2 is not part of the pixel: its data is there to be passed over, and no expected
    // value contains it.
    upper.channels.push_back({-2, rawChannel("mask")});
    Rec unnamed;
    unnamed.bottom = 1;
    unnamed.right = 1;
    unnamed.key = "smud";
    unnamed.opacity = 0;
    // With red as the single channel, green and blue have to be filled in as zero.
    unnamed.channels.push_back({0, rawChannel("A")});
    // Copied from the record before, so it has the same pixel and opacity 0 and differs in its
    // key, which no blend mode uses, and in its long name.
    Rec longName = unnamed;
    longName.key = "what";
    longName.name = std::string(70, 'L');
    d.records = {bottom, empty, upper, unnamed, longName};
    // A resolution block of 28 bytes: signature, id 1005, an empty name in two bytes, the size 16
    // and the data. The horizontal value is 150.5 in 16.16 fixed point and the vertical one 75, so
    // mixing up the two or rounding the half upwards would show.
    std::string res;
    res += "8BIM";
    be16(res, 1005);
    be16(res, 0);
    be32(res, 16);
    be32(res, 150u << 16 | 0x8000);
    be32(res, 0x00010001);
    be32(res, 75u << 16);
    be32(res, 0x00010001);
    d.resources = res;
    // Raw and uniformly 0x7f, 4 x 3 pixels in three channels. With layer records present this
    // image must not turn up in the pixels read.
    d.merged = std::string(2, '\0') + std::string(36, '\x7f');
    return d;
}

TEST(PsdLoaderTest, ReadsLayerRecords)
{
    const Doc doc = layeredRgb();
    const Read r = readPsd(build(doc));
    ASSERT_EQ(r.open, kResultOk);
    ASSERT_EQ(r.read, kResultOk);
    EXPECT_EQ(r.pixelFormat, 24u);
    EXPECT_EQ(r.xResolution, 150u);
    EXPECT_EQ(r.yResolution, 75u);
    // Five records went in; the empty one yields no layer.
    ASSERT_EQ(r.layers.count(), 4);
    // The bottom record covers the canvas: it is the background.
    EXPECT_EQ(r.layers[0].width, 4);
    EXPECT_EQ(r.layers[0].height, 3);
    // Pixel (1, 0) has blue 51, green 41 and red 31, which makes 0x33291fff.
    EXPECT_EQ(r.at(0, 1, 0), uint32_t(uint8_t(plane(12, 20)[1])) << 24 | uint32_t(uint8_t(plane(12, 10)[1])) << 16 |
                                 uint32_t(uint8_t(plane(12, 0)[1])) << 8 | 255);
    const GLayerDesc& upper = r.layers[1];
    EXPECT_EQ(upper.x, 1);
    EXPECT_EQ(upper.y, 1);
    EXPECT_EQ(upper.width, 2);
    EXPECT_EQ(upper.height, 2);
    // Opacity counts up to 255 and transparency is a percentage the other way round: 128 of 255 is
    // about 50 percent.
    EXPECT_EQ(upper.transparency, 50);
    EXPECT_EQ(upper.mixOp, mixop::Multiply);
    EXPECT_FALSE(upper.visible);
    EXPECT_EQ(upper.name, "Oben");
    // Walks the 2 x 2 pixels row by row. The first one is blue 3, green 2, red 1 and alpha 100, or
    // 0x03020164.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const uint32_t want = uint32_t(uint8_t(plane(4, 3)[size_t(i)])) << 24 |
                              uint32_t(uint8_t(plane(4, 2)[size_t(i)])) << 16 |
                              uint32_t(uint8_t(plane(4, 1)[size_t(i)])) << 8 | uint8_t(plane(4, 100)[size_t(i)]);
        EXPECT_EQ(r.at(1, i % 2, i / 2), want);
    }
    // Named by its record index, empty records counted; opaque without a -1 channel.
    EXPECT_EQ(r.layers[2].name, "Objekt 3");
    EXPECT_EQ(r.layers[2].transparency, 100);
    EXPECT_EQ(r.layers[2].mixOp, mixop::Invert);
    EXPECT_TRUE(r.layers[2].visible);
    EXPECT_EQ(r.at(2, 0, 0), uint32_t('A') << 8 | 255);
    // The 70 letters are cut to 63, and below, the unknown key falls back to the normal mode.
    EXPECT_EQ(std::string(r.layers[3].name.c_str()), std::string(63, 'L'));
    EXPECT_EQ(r.layers[3].mixOp, mixop::Normal);
}

TEST(PsdLoaderTest, AnOffsetBottomRecordBecomesAnObjectOverATransparentCanvas)
{
    Doc d = layeredRgb();
    // Now the first record with an area starts at (1, 1) and does not cover the canvas. The loader
    // puts a transparent layer of canvas size beneath it, so three usable records make four
    // layers.
    d.records.erase(d.records.begin());
    const Read r = readPsd(build(d));
    ASSERT_EQ(r.read, kResultOk);
    ASSERT_EQ(r.layers.count(), 4);
    EXPECT_EQ(r.layers[0].width, 4);
    EXPECT_EQ(r.layers[0].height, 3);
    // 48 bytes are 4 x 3 pixels of four zeros: the added canvas takes neither its colour from the
    // merged image nor an opaque alpha.
    EXPECT_EQ(r.pixels[0], std::string(48, '\0'));
    EXPECT_EQ(r.layers[1].x, 1);
    EXPECT_EQ(r.layers[1].name, "Oben");
    EXPECT_EQ(r.layers[2].name, "Objekt 2");
}

TEST(PsdLoaderTest, RefusedHeaders)
{
    const std::string good = build(layeredRgb());
    // Replaces one 16-bit field in a copy of the good document. The header has the version at
    // offset 4, the width at 18, the depth at 22 and the mode at 24.
    auto patched16 = [&](size_t at, unsigned v) {
        std::string s = good;
        s[at] = char(v >> 8);
        s[at + 1] = char(v & 255);
        return s;
    };
    // Each case expects its own code from opening. The short header lacks one byte of 26. The cut
    // at 120 falls just after the first record's flags and filler, so the length of its extra data
    // can no longer be read.
    struct Case {
        const char* what;
        std::string bytes;
        uint8_t open;
    } cases[] = {
        {"short header", good.substr(0, 25), kResultIOError},
        {"signature", "8BPX" + good.substr(4), kResultNotThisFormat},
        {"version 2", patched16(4, 2), kResultUnsupportedVariant},
        {"version 0", patched16(4, 0), kResultUnsupportedVariant},
        {"CMYK", patched16(24, 4), kResultUnsupportedVariant},
        {"Lab", patched16(24, 9), kResultUnsupportedVariant},
        {"16-bit RGB", patched16(22, 16), kResultUnsupportedVariant},
        {"16-bit grey", patched16(24, 1).substr(0, 22) + std::string("\0\x10\0\x01", 4) + good.substr(26),
         kResultUnsupportedVariant},
        {"zero width", good.substr(0, 18) + std::string(4, '\0') + good.substr(22), kResultBadHeader},
        {"cut in the records", good.substr(0, 120), kResultIOError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readPsd(c.bytes).open, c.open);
    }
}

TEST(PsdLoaderTest, MergedImagesOfDocumentsWithoutLayers)
{
    // Indexed: the palette red, green and blue tables.
    Doc indexed;
    indexed.mode = 2;
    indexed.channels = 1;
    indexed.width = 3;
    indexed.height = 1;
    indexed.colourData = std::string(768, '\0');
    // The tables run differently so that a mix-up shows: index 5 is red 5, green 250 and blue 2,
    // and index 255 is red 255, green 0 and blue 127.
    for (int i = 0; i < 256; ++i) {
        indexed.colourData[size_t(i)] = char(i);
        indexed.colourData[size_t(256 + i)] = char(255 - i);
        indexed.colourData[size_t(512 + i)] = char(i / 2);
    }
    // The explicit length is needed because the data holds zero bytes, at which a plain literal
    // would end.
    indexed.merged = std::string("\0\0\x05\x80\xff", 5);
    Read r = readPsd(build(indexed));
    ASSERT_EQ(r.read, kResultOk);
    EXPECT_EQ(r.pixelFormat, 108u);
    ASSERT_EQ(r.layers.count(), 1);
    EXPECT_EQ(r.at(0, 0, 0), uint32_t(2) << 24 | uint32_t(250) << 16 | uint32_t(5) << 8 | 255);
    EXPECT_EQ(r.at(0, 2, 0), uint32_t(127) << 24 | uint32_t(0) << 16 | uint32_t(255) << 8 | 255);

    // Bitmap, PackBits: a set bit is black; the layer section is skipped.
    Doc bitmap;
    bitmap.mode = 0;
    bitmap.depth = 1;
    bitmap.channels = 1;
    bitmap.width = 10;
    bitmap.height = 2;
    // Ten pixels take two bytes a row, and with the literal header three, as the count table says.
    // In the first row a0 40 sets bits 0, 2 and 9; in the second ff 00 blackens the first eight
    // pixels.
    bitmap.merged = std::string("\0\x01\0\x03\0\x03", 6) + std::string("\x01\xa0\x40", 3) + std::string("\x01\xff\x00", 3);
    r = readPsd(build(bitmap));
    ASSERT_EQ(r.read, kResultOk);
    EXPECT_EQ(r.pixelFormat, 101u);
    const uint32_t black = 255, white = 0xffffffff;
    const uint32_t row0[10] = {black, white, black, white, white, white, white, white, white, black};
    for (int x = 0; x < 10; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(r.at(0, x, 0), row0[x]);
        EXPECT_EQ(r.at(0, x, 1), x < 8 ? black : white);
    }

    // Grey: the ramp; a merged RGB image cut short cannot hold its size and
    // is refused, with raw rows as with PackBits ones.
    Doc grey;
    grey.mode = 1;
    grey.channels = 1;
    grey.width = 2;
    grey.height = 1;
    grey.merged = std::string("\0\0\x10\x20", 4);
    r = readPsd(build(grey));
    ASSERT_EQ(r.read, kResultOk);
    EXPECT_EQ(r.pixelFormat, 208u);
    EXPECT_EQ(r.at(0, 1, 0), 0x202020ffu);
    Doc rgb;
    rgb.width = 2;
    rgb.height = 1;
    // The channels lie one after another: red 1 2, green 3 4, blue 5 6. The first pixel is
    // therefore blue 5, green 3, red 1.
    rgb.merged = std::string("\0\0\x01\x02\x03\x04\x05\x06", 8);
    r = readPsd(build(rgb));
    ASSERT_EQ(r.read, kResultOk);
    EXPECT_EQ(r.at(0, 0, 0), 0x050301ffu);
    EXPECT_EQ(r.at(0, 1, 0), 0x060402ffu);
    // Three of the six bytes needed: opening already fails, before any buffer is asked for.
    rgb.merged = std::string("\0\0\x01\x02\x03", 5);
    EXPECT_EQ(readPsd(build(rgb)).open, kResultBadHeader);
    // PackBits: the table of 2-byte counts and at least two bytes a row.
    rgb.height = 1 << 16;
    rgb.width = 1;
    rgb.merged = std::string("\0\1", 2) + std::string(6 << 16, '\0');
    EXPECT_EQ(readPsd(build(rgb)).open, kResultBadHeader);
    rgb.merged = std::string("\0\1", 2) + std::string(12 << 16, '\0');
    EXPECT_EQ(readPsd(build(rgb)).open, kResultOk);
}

TEST(PsdLoaderTest, PackBitsRowsCutAtTheRowEnd)
{
    // Row of 4: a run of 6 cut to 4 (its rest dropped); then a literal of 3
    // that does not fit after a run of 2 ends the row unread.
    Doc d;
    d.mode = 1;
    d.channels = 1;
    d.width = 4;
    d.height = 2;
    // The header fb is -5, a run of 1 + 5 = 6 bytes of which four fit. In the second row ff is a
    // run of two 7s, and the literal of three finds room for two, so the pixels from column 2 on
    // stay black.
    d.merged = std::string("\0\x01\0\x02\0\x02", 6) + std::string("\xfb\x09", 2) + std::string("\xff\x07\x02", 3) +
               std::string("abc", 3);
    const Read r = readPsd(build(d));
    ASSERT_EQ(r.read, kResultOk);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(r.at(0, x, 0), 0x090909ffu);
    EXPECT_EQ(r.at(0, 1, 1), 0x070707ffu);
    EXPECT_EQ(r.at(0, 2, 1), 0x000000ffu);
}

TEST(PsdLoaderTest, GreyLayersGoThroughTheRamp)
{
    Doc d;
    d.mode = 1;
    d.channels = 1;
    d.width = 2;
    d.height = 1;
    Rec bottom;
    bottom.bottom = 1;
    bottom.right = 2;
    bottom.channels.push_back({0, rawChannel("\x40\x80")});
    // Same rectangle and grey values as the layer below, plus an alpha channel. Its first pixel
    // gives 0x40 in all three colours with alpha 0x10, where the bottom layer is opaque.
    Rec withAlpha = bottom;
    withAlpha.channels.push_back({-1, rawChannel("\x10\x20")});
    d.records = {bottom, withAlpha};
    d.merged = std::string(2, '\0') + std::string(2, '\0');
    const Read r = readPsd(build(d));
    ASSERT_EQ(r.read, kResultOk);
    ASSERT_EQ(r.layers.count(), 2);
    EXPECT_EQ(r.at(0, 1, 0), 0x808080ffu);
    EXPECT_EQ(r.at(1, 0, 0), 0x40404010u);
}

// --- the writer ---------------------------------------------------------------

struct Layer {
    int x, y, width, height;
    int transparency;
    MixOp mixOp;
    bool visible;
    const char* name;
};

// Saves the layers through the loader's stream interface and returns exactly the bytes written.
// The pixel strings belong to the caller, who compares them later; they are completed before any
// descriptor points into them.
std::string savePsd(const std::vector<Layer>& layers, std::vector<std::string>& pixels, int compression,
                    uint32_t resolution, uint8_t& code)
{
    GImage image(&pool());
    image.setFormat(kFormatPSD);
    image.encodeParams()->setInt("Compression", compression);
    image.xResolution = resolution;
    image.yResolution = resolution;
    pixels.clear();
    for (const Layer& l : layers)
        pixels.push_back(plane(l.width * l.height * 4, l.x * 7 + l.y * 3 + l.width));
    for (size_t i = 0; i < layers.size(); ++i) {
        GLayerDesc d;
        d.x = layers[i].x;
        d.y = layers[i].y;
        d.width = layers[i].width;
        d.height = layers[i].height;
        d.transparency = layers[i].transparency;
        d.mixOp = layers[i].mixOp;
        d.visible = layers[i].visible;
        d.name = layers[i].name;
        d.pixelFormat = 32;
        d.pixels = reinterpret_cast<uint8_t*>(&pixels[i][0]);
        image.addLayer(d);
    }
    // The buffer has to hold the whole document, as the stream cannot grow it; the stream's
    // position afterwards gives the real length.
    std::string out(1 << 16, '\0');
    GMemStream stream(&out[0], int(out.size()), GStream::AccessReadWrite);
    code = dynamic_cast<GStreamImageLoader*>(image.loader())->save(stream, image);
    out.resize(size_t(stream.tell()));
    return out;
}

// Copies the four bytes in the machine's own order and so needs no alignment. On a little-endian
// machine blue is the lowest byte and alpha the highest, which the mask 0xffffff used below relies
// on.
uint32_t pixel32(const std::string& p, size_t i)
{
    uint32_t v = 0;
    std::memcpy(&v, p.data() + i * 4, 4);
    return v;
}

TEST(PsdLoaderTest, WritesLayerRecordsAndTheComposite)
{
    // The first layer sets the 5 x 4 canvas. The second sticks out on the left, the third at the
    // top and on the right, so clipping in the composite is exercised too.
    const std::vector<Layer> layers = {
        {0, 0, 5, 4, 0, mixop::Normal, true, ""},
        {-2, 1, 4, 2, 50, mixop::Multiply, true, "Fuenf"},
        {3, -1, 3, 3, 20, mixop::Addition, false, ""},
    };
    // Any setting but 0 is expected to give compression word 1, which is why 7 is tried.
    for (int compression : {0, 1, 7}) {
        SCOPED_TRACE(compression);
        std::vector<std::string> pixels;
        uint8_t code = 255;
        const std::string psd = savePsd(layers, pixels, compression, 0, code);
        ASSERT_EQ(code, kResultOk);
        EXPECT_EQ(getBE32(psd, 26), 0u);  // colour mode data
        EXPECT_EQ(getBE32(psd, 30), 0u);  // no resolution block for resolution 0
        const uint32_t section = getBE32(psd, 34);
        EXPECT_EQ(getBE32(psd, 38), section - 4);
        EXPECT_EQ(getBE16(psd, 42), 3u);
        // The first record: 3 channels; the second's name "Fuenf" padded to 7.
        size_t at = 44;
        EXPECT_EQ(getBE16(psd, at + 16), 3u);
        // Skips the rectangle and channel count (18), three channel entries of 6, and 16 more
        // bytes that end with the length of the extra data, which is read just behind them.
        at += 18 + 3 * 6 + 16;
        const uint32_t extra0 = getBE32(psd, at - 4);
        // Two empty blocks take 8 bytes and the name field 4: its length byte counts the padding,
        // so an empty name is stored as 3 and three zeros.
        EXPECT_EQ(extra0, 3u + 9u);
        EXPECT_EQ(psd.substr(at + 8, 4), std::string("\x03\0\0\0", 4));
        at += extra0;
        EXPECT_EQ(getBE16(psd, at + 16), 4u);
        EXPECT_EQ(psd.substr(at + 18 + 24 + 4, 4), "mul ");
        // 50 percent of 255 is 127.5, cut to 127.
        EXPECT_EQ(uint8_t(psd[at + 18 + 24 + 8]), 127);
        const size_t name1 = at + 18 + 24 + 16 + 8;
        EXPECT_EQ(psd.substr(name1, 8), std::string("\x07" "Fuenf\0\0", 8));
        at = name1 + 8;
        // Addition is written as the normal key, so the read-back further down finds Normal and
        // not Addition.
        EXPECT_EQ(psd.substr(at + 18 + 24 + 4, 4), "norm");
        EXPECT_EQ(uint8_t(psd[at + 18 + 24 + 10]), 2);  // hidden
        // Every channel's compression word and stored length.
        const uint16_t word = compression ? 1 : 0;
        // Walks the records again to collect the channel lengths; the 2 added in the loop skips
        // the channel id.
        size_t channelData = 44;
        std::vector<uint32_t> lengths;
        for (int i = 0; i < 3; ++i) {
            const unsigned count = getBE16(psd, channelData + 16);
            for (unsigned c = 0; c < count; ++c)
                lengths.push_back(getBE32(psd, channelData + 18 + c * 6 + 2));
            channelData += 18 + count * 6 + 16;
            channelData += getBE32(psd, channelData - 4);
        }
        size_t data = channelData;
        for (size_t c = 0; c < lengths.size(); ++c) {
            EXPECT_EQ(getBE16(psd, data), word);
            data += lengths[c];
        }
        // The lengths have to add up exactly to the end of the section, which starts at 38. The
        // merged image begins there, with the same compression word.
        EXPECT_EQ(data, 38 + section);
        EXPECT_EQ(getBE16(psd, data), word);

        // Read back: the same layers, names made from the index where empty.
        const Read r = readPsd(psd);
        ASSERT_EQ(r.read, kResultOk);
        ASSERT_EQ(r.layers.count(), 3);
        EXPECT_EQ(r.layers[1].name, "Fuenf");
        EXPECT_EQ(r.layers[2].name, "Objekt 2");
        EXPECT_EQ(r.layers[1].transparency, 50);
        EXPECT_EQ(r.layers[2].mixOp, mixop::Normal);
        EXPECT_FALSE(r.layers[2].visible);
        EXPECT_EQ(r.layers[1].x, -2);
        EXPECT_EQ(r.layers[2].y, -1);
        EXPECT_EQ(r.pixels[1], pixels[1]);
        EXPECT_EQ(r.pixels[2], pixels[2]);
        // The bottom layer is saved with three channels, so its alpha is lost and comes back as
        // 255; the other layers keep theirs.
        std::string opaque = pixels[0];
        for (size_t i = 3; i < opaque.size(); i += 4)
            opaque[i] = '\xff';
        EXPECT_EQ(r.pixels[0], opaque);

        // The composite: every layer over the canvas, the hidden one too.
        std::vector<uint32_t> want(20);
        for (int i = 0; i < 20; ++i)
            want[size_t(i)] = pixel32(pixels[0], size_t(i));
        // Mixes from the bottom up, since the result depends on the order. Of the second layer
        // columns 0 and 1 remain, and of the third columns 3 and 4 in rows 0 and 1.
        for (size_t l = 1; l < layers.size(); ++l) {
            for (int y = 0; y < layers[l].height; ++y)
                for (int x = 0; x < layers[l].width; ++x) {
                    const int cx = layers[l].x + x, cy = layers[l].y + y;
                    if (cx < 0 || cx >= 5 || cy < 0 || cy >= 4)
                        continue;
                    uint32_t& c = want[size_t(cy * 5 + cx)];
                    c = mixColors(c, pixel32(pixels[l], size_t(y * layers[l].width + x)), layers[l].mixOp,
                                  layers[l].transparency);
                }
        }
        std::string merged = psd.substr(data);
        // Wraps the composite in a document without layers so that the reader decodes it,
        // whichever compression it has. Alpha is left out of the comparison because the composite
        // stores colours alone.
        Doc flat;
        flat.width = 5;
        flat.height = 4;
        flat.merged = merged;
        const Read m = readPsd(build(flat));
        ASSERT_EQ(m.read, kResultOk);
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pixel32(m.pixels[0], size_t(i)) & 0xffffff, want[size_t(i)] & 0xffffff);
        }
    }
}

TEST(PsdLoaderTest, OneLayerResolutionAndRefusals)
{
    std::vector<std::string> pixels;
    uint8_t code = 255;
    const std::string psd = savePsd({{0, 0, 3, 2, 0, 0, true, ""}}, pixels, 1, 300, code);
    ASSERT_EQ(code, kResultOk);
    EXPECT_EQ(getBE32(psd, 30), 28u);
    EXPECT_EQ(psd.substr(34, 6), std::string("8BIM\x03\xed", 6));
    // The values start 12 bytes into the block, behind signature, id, empty name and size.
    EXPECT_EQ(getBE32(psd, 34 + 12), 300u << 16);
    // The block ends at 34 + 28 = 62. A single layer is stored as the merged image and gets no
    // record.
    EXPECT_EQ(getBE32(psd, 62), 0u);  // empty layer section
    const Read r = readPsd(psd);
    ASSERT_EQ(r.read, kResultOk);
    EXPECT_EQ(r.layers.count(), 1);
    EXPECT_EQ(r.xResolution, 300u);

    GImage image(&pool());
    image.setFormat(kFormatPSD);
    // This layer has no pixel format or pixels yet, so saving has to fail before the first byte is
    // written; the position 0 checks that.
    GLayerDesc d;
    d.width = 2;
    d.height = 2;
    image.addLayer(d);
    std::string out(256, '\0');
    GMemStream stream(&out[0], int(out.size()), GStream::AccessReadWrite);
    auto* loader = dynamic_cast<GStreamImageLoader*>(image.loader());
    EXPECT_EQ(loader->save(stream, image), kResultPixelFormat);
    EXPECT_EQ(stream.tell(), 0);
    // A stream too small for the document: the short write is reported.
    std::vector<uint8_t> px(16, 1);
    image.layers[0].pixelFormat = 32;
    image.layers[0].pixels = px.data();
    // 30 bytes hold the header and the empty colour data length, so the next field no longer fits.
    GMemStream small(&out[0], 30, GStream::AccessReadWrite);
    EXPECT_EQ(loader->save(small, image), kResultIOError);
}

TEST(PsdLoaderTest, PreviewOfTheMergedImage)
{
    Doc d;
    d.width = 4;
    d.height = 2;
    d.merged = std::string(2, '\0') + plane(8, 1) + plane(8, 2) + plane(8, 3);
    std::string bytes = build(d);
    // The filler 0xee shows which bytes the preview leaves alone.
    std::vector<uint8_t> box(2 * 2 * 4, 0xee);
    GPreviewRequest request;
    request.boxWidth = 2;
    request.boxHeight = 2;
    request.pixels = box.data();
    GImage image(&pool());
    GMemStream in(&bytes[0], int(bytes.size()), GStream::AccessRead);
    ASSERT_EQ(image.openStream(in, kFormatPSD, &request), kResultOk);
    // A 4 x 2 image fitted into 2 x 2 keeps its proportions and becomes 2 x 1.
    ASSERT_EQ(request.previewWidth, 2);
    ASSERT_EQ(request.previewHeight, 1);
    // Column 1 shows source column 2; alpha untouched.
    EXPECT_EQ(box[4], uint8_t(plane(8, 3)[2]));
    EXPECT_EQ(box[5], uint8_t(plane(8, 2)[2]));
    EXPECT_EQ(box[6], uint8_t(plane(8, 1)[2]));
    EXPECT_EQ(box[7], 0xee);
    EXPECT_EQ(box[8], 0xee);  // the second row is outside the preview
}

}  // namespace
