#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/ScratchDir.h"
#include "StreamLoaderSupport.h"

using namespace loadertest;

namespace {

void putBE32(std::string& s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((v >> shift) & 0xFF);
}

std::string header(uint32_t w, uint32_t h, uint32_t depth, uint32_t type, uint32_t mapType = 0,
                   uint32_t mapLength = 0)
{
    std::string s;
    for (uint32_t v : {0x59A66A95u, w, h, depth, 0u, type, mapType, mapLength})
        putBE32(s, v);
    return s;
}

uint32_t getBE32(const std::string& s, std::size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}

// --- against netpbm and ImageMagick -------------------------------------------

TEST(GImageLoaderRAS, PnmtorastFilesDecodeAsRasttopnmDoes)
{
    struct Case {
        const char* options;
        int levels;  // 4: 64 colours, an 8-bit map; 256: more than 256 colours, 24 bits
        bool mono;
        PixelFormat code;
        uint32_t type;  // netpbm writes 24-bit files raw only
    } cases[] = {
        {"-standard", 4, false, 108, 1}, {"-rle", 4, false, 108, 2}, {"-standard", 256, false, 24, 1},
        {"-standard", 2, true, 101, 1},  {"-rle", 2, true, 101, 2},
    };
    ghtest::ScratchDir dir;
    const int32_t w = 19;  // odd: padded rows
    const int32_t h = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + std::to_string(c.levels));
        Bytes px = pattern(w, h, 15, c.levels);
        // Runs, and bytes of 0x80, for the run-length coder.
        for (std::size_t i = 0; i < px.size() / 4; ++i)
            px[i] = (i / 40) % 2 ? 0x80 : px[i % 8];
        const std::string src = dir.write("src.ppm", toPpm(w, h, px));
        const std::string input = c.mono ? "ppmtopgm " + src + " | pgmtopbm -threshold | " : "cat " + src + " | ";
        bool ok = false;
        const std::string file = shell(input + "pnmtorast " + c.options + " 2>/dev/null", &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(getBE32(file, 20), c.type);
        dir.write("x.ras", file);
        const Pnm ref = parsePpm(shell("rasttopnm " + (dir / "x.ras") + " 2>/dev/null | ppmtoppm"));
        ASSERT_EQ(ref.width, w);
        const Decoded d = decode(kFormatRAS, file);
        ASSERT_EQ(d.open, kResultOk);
        EXPECT_EQ(d.read, kResultOk);
        EXPECT_EQ(d.format, c.code);
        EXPECT_EQ(d.rgb(), ref.rgb);
    }
}

TEST(GImageLoaderRAS, ImageMagickFilesDecodeAsRasttopnmDoes)
{
    // Four colours: ImageMagick writes a map of 12 bytes, 4 entries a
    // channel; true colour it writes red first (type 3).
    ghtest::ScratchDir dir;
    const Bytes px = pattern(9, 4, 2, 2);
    const Bytes many = pattern(19, 20, 5);
    const std::string small = dir.write("small.ppm", toPpm(9, 4, px));
    const std::string big = dir.write("big.ppm", toPpm(19, 20, many));
    struct Case {
        std::string command;
        uint32_t depth, type;
    } cases[] = {
        {"convert-im6.q16 " + small + " -colors 4 -type Palette sun:-", 8, 1},
        {"convert-im6.q16 " + big + " sun:-", 24, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        bool ok = false;
        const std::string file = shell(c.command + " 2>/dev/null", &ok);
        ASSERT_TRUE(ok);
        ASSERT_GE(file.size(), 32u);
        ASSERT_EQ(getBE32(file, 12), c.depth);
        ASSERT_EQ(getBE32(file, 20), c.type);
        if (c.depth == 8) {
            ASSERT_LT(getBE32(file, 28), 768u);
        }
        dir.write("x.ras", file);
        const Pnm ref = parsePpm(shell("rasttopnm " + (dir / "x.ras") + " 2>/dev/null | ppmtoppm"));
        ASSERT_GT(ref.width, 0);
        const Decoded d = decode(kFormatRAS, file);
        ASSERT_EQ(d.read, kResultOk);
        EXPECT_EQ(d.rgb(), ref.rgb);
    }
}

// --- files made here ----------------------------------------------------------

TEST(GImageLoaderRAS, ColourMapsAndTheGreyRamp)
{
    // 3 x 1 at 8 bits, rows of 4 bytes: indexes 5, 0, 255.
    const std::string row("\x05\x00\xFF\x00", 4);
    std::string map(768, '\0');
    for (int i = 0; i < 768; ++i)
        map[std::size_t(i)] = char(i * 7);
    Decoded d = decode(kFormatRAS, header(3, 1, 8, 1, 1, 768) + map + row);
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.format, 108);
    EXPECT_EQ(d.rgb().substr(0, 3), (std::string{char(5 * 7), char(261 * 7), char(517 * 7)}));
    // No map, and a map of type 2: the grey ramp (the raw map is skipped).
    EXPECT_EQ(decode(kFormatRAS, header(3, 1, 8, 1) + row).rgb(), std::string("\5\5\5\0\0\0\xFF\xFF\xFF", 9));
    EXPECT_EQ(decode(kFormatRAS, header(3, 1, 8, 1, 2, 6) + "abcdef" + row).rgb(),
              std::string("\5\5\5\0\0\0\xFF\xFF\xFF", 9));
    // A map of 9 bytes: three reds, three greens, three blues; index 5 and
    // 255 lie beyond it and are black.
    const std::string small("\x10\x11\x12\x20\x21\x22\x30\x31\x32", 9);
    const std::string row2("\x02\x05\x00\x00", 4);
    EXPECT_EQ(decode(kFormatRAS, header(3, 1, 8, 1, 1, 9) + small + row2).rgb(),
              std::string("\x12\x22\x32\0\0\0\x10\x20\x30", 9));
}

TEST(GImageLoaderRAS, RunLengthEscapes)
{
    // 0x80 0x03 0x41 gives four 0x41, 0x80 0x00 one 0x80; the count goes on
    // into the next row, and the end of the data reads as 0xFF.
    const std::string data("\x80\x03\x41\x80\x00\x07\x80\x02\x09", 9);
    const Decoded d = decode(kFormatRAS, header(5, 3, 8, 2) + data);
    ASSERT_EQ(d.read, kResultOk);
    // Rows of 6 bytes; the sixth of each is padding.
    const uint8_t expected[15] = {0x41, 0x41, 0x41, 0x41, 0x80, 0x09, 0x09, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(d.pixels[std::size_t(4 * i)], expected[i]) << i;
}

TEST(GImageLoaderRAS, ByteOrderOfTwentyFourBitsAndMonochrome)
{
    const std::string px("\x01\x02\x03\x04\x05\x06", 6);
    EXPECT_EQ(decode(kFormatRAS, header(2, 1, 24, 3) + px).rgb(), px);
    EXPECT_EQ(decode(kFormatRAS, header(2, 1, 24, 1) + px).rgb(), std::string("\x03\x02\x01\x06\x05\x04", 6));
    // Monochrome: set bits black; 9 pixels in rows of 2 bytes.
    const Decoded m = decode(kFormatRAS, header(9, 1, 1, 1) + std::string("\xA0\x80", 2));
    ASSERT_EQ(m.read, kResultOk);
    EXPECT_EQ(m.format, 101);
    const int black[9] = {1, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m.pixels[std::size_t(4 * i)], black[i] ? 0 : 255) << i;
}

TEST(GImageLoaderRAS, DataTheFileCannotHoldAreRefused)
{
    // 3 x 2 at 24 bits: rows of 10 bytes, 20 in all, after the colour map
    // the header declares. A file that holds fewer is refused.
    const std::string rows = std::string(10, '\x30') + std::string(10, '\x40');
    EXPECT_EQ(decode(kFormatRAS, header(3, 2, 24, 1) + rows).read, kResultOk);
    EXPECT_EQ(decode(kFormatRAS, header(3, 2, 24, 1) + rows.substr(0, 14)).open, kResultBadHeader);
    // Run-length data give at most 256 bytes from three: 60000 x 1 at 24 bits
    // (180000 bytes) needs at least 2112.
    EXPECT_EQ(decode(kFormatRAS, header(60000, 1, 24, 2) + std::string(2111, '\x30')).open, kResultBadHeader);
    EXPECT_EQ(decode(kFormatRAS, header(60000, 1, 24, 2) + std::string(2112, '\x30')).open, kResultOk);
}

TEST(GImageLoaderRAS, RefusedHeaders)
{
    EXPECT_EQ(decode(kFormatRAS, header(2, 2, 32, 1)).open, kResultUnsupportedVariant);
    EXPECT_EQ(decode(kFormatRAS, header(2, 2, 4, 1)).open, kResultUnsupportedVariant);
    EXPECT_EQ(decode(kFormatRAS, header(2, 2, 16, 1)).open, kResultBadHeader);
    EXPECT_EQ(decode(kFormatRAS, header(0, 2, 8, 1)).open, kResultBadHeader);
    EXPECT_EQ(decode(kFormatRAS, header(1u << 20, 1u << 20, 8, 1)).open, kResultBadHeader);
    EXPECT_EQ(decode(kFormatRAS, "\x59\xA6\x6A\x94 and more").open, kResultNotThisFormat);
    EXPECT_EQ(decode(kFormatRAS, "").open, kResultIOError);
}

TEST(GImageLoaderRAS, PreviewSamplesRowsInOrder)
{
    // 4 x 4 grey ramp rows into a 2 x 2 box: rows 0 and 2, columns 0 and 2.
    std::string file = header(4, 4, 8, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            file += char(16 * y + x);
    const Preview p = preview(kFormatRAS, file, 2, 2);
    ASSERT_EQ(p.code, kResultOk);
    ASSERT_EQ(p.width, 2);
    EXPECT_EQ(p.box, (Bytes{0, 0, 0, 0xEE, 2, 2, 2, 0xEE, 32, 32, 32, 0xEE, 34, 34, 34, 0xEE}));
}

// --- the writer --------------------------------------------------------------

TEST(GImageLoaderRAS, WriterPadsRowsAndCountsWhatItWrites)
{
    const Bytes px = pattern(3, 2, 8);
    std::string out;
    ASSERT_EQ(encode(kFormatRAS, 3, 2, px, out), kResultOk);
    ASSERT_EQ(out.size(), 32u + 2 * 10);
    const uint32_t expected[8] = {0x59A66A95u, 3, 2, 24, 2 * 10, 1, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(getBE32(out, std::size_t(4 * i)), expected[i]) << i;
    EXPECT_EQ(out.substr(32, 3), std::string(reinterpret_cast<const char*>(px.data()), 3));  // blue first
    EXPECT_EQ(out[41], '\0');
    EXPECT_EQ(encode(kFormatRAS, 3, 2, px, out, -1, 2), kResultLayerCount);
    EXPECT_EQ(encode(kFormatRAS, 3, 2, px, out, -1, 1, 40), kResultIOError);
}

TEST(GImageLoaderRAS, WrittenFilesReadBackWithTheTools)
{
    ghtest::ScratchDir dir;
    for (const auto& size : {std::pair<int, int>{3, 2}, {1, 1}, {8, 3}, {17, 5}}) {
        const int w = size.first;
        const int h = size.second;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Bytes px = pattern(w, h, uint32_t(w * 3));
        std::string out;
        ASSERT_EQ(encode(kFormatRAS, w, h, px, out), kResultOk);
        const std::string path = dir.write("out.ras", out);
        const Pnm viaNetpbm = parsePpm(shell("rasttopnm " + path + " 2>/dev/null"));
        const Pnm viaIm = parsePpm(shell("convert-im6.q16 " + path + " -depth 8 ppm:- 2>/dev/null"));
        EXPECT_EQ(viaNetpbm.rgb, rgbOf(px));
        EXPECT_EQ(viaIm.rgb, rgbOf(px));
        EXPECT_EQ(decode(kFormatRAS, out).rgb(), rgbOf(px));
    }
}

}  // namespace
