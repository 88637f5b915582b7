/*
 * Checks the PCX reader and writer from two sides: against netpbm and ImageMagick run through the
 * shell, and against files built byte by byte here. A built file starts as a PcxHeader from
 * sized(), which header() turns into the 128 bytes that plane data is appended to. decode() keeps
 * the open and read results apart, so a test can tell a file refused at opening from one that
 * fails on its data.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/ScratchDir.h"
#include "StreamLoaderSupport.h"

using namespace loadertest;

namespace {

// The window bounds are inclusive, so the defaults of 0 describe a single pixel, with 3 planes of
// 1 byte a row.
struct PcxHeader {
    uint8_t manufacturer = 10;
    uint8_t encoding = 1;
    uint8_t bits = 8;
    uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    uint16_t hdpi = 72, vdpi = 96;
    std::string palette16;  // up to 48 bytes
    uint8_t planes = 3;
    uint16_t bytesPerLine = 1;
};

void putLE16(std::string& s, uint16_t v)
{
    s += char(v & 0xFF);
    s += char(v >> 8);
}

// The fields add up to 128 bytes: 4 single bytes, 12 of window and resolution, 48 of palette, then
// the plane count at offset 65, bytes per line at 66 and zero filling from 70. The palette is
// brought to 48 bytes whatever the test gave, so the fields behind it keep their offsets.
std::string header(const PcxHeader& h)
{
    std::string s;
    s += char(h.manufacturer);
    s += char(5);
    s += char(h.encoding);
    s += char(h.bits);
    for (uint16_t v : {h.xmin, h.ymin, h.xmax, h.ymax, h.hdpi, h.vdpi})
        putLE16(s, v);
    std::string pal = h.palette16;
    pal.resize(48, '\0');
    s += pal;
    s += '\0';
    s += char(h.planes);
    putLE16(s, h.bytesPerLine);
    putLE16(s, 1);
    s += std::string(58, '\0');
    return s;
}

// Takes sizes from 1 to 65536: a width of 300 is stored as xmax 299, and 0 would wrap round to
// 65535.
PcxHeader sized(int w, int h, uint8_t planes, uint8_t bits, uint16_t bytesPerLine)
{
    PcxHeader p;
    p.xmax = uint16_t(w - 1);
    p.ymax = uint16_t(h - 1);
    p.planes = planes;
    p.bits = bits;
    p.bytesPerLine = bytesPerLine;
    return p;
}

// --- against netpbm ---------------------------------------------------------

TEST(GImageLoaderPCX, PpmtopcxFilesDecodeAsPcxtoppmDoes)
{
    struct Case {
        const char* options;
        int levels;
        bool mono;
        PixelFormat code;
    } cases[] = {
        {"-24bit", 256, false, 24},
        {"-8bit", 4, false, 108},
        {"-planes=4", 2, false, 104},
        {"", 2, true, 101},
    };
    ghtest::ScratchDir dir;
    const int32_t w = 21;  // odd, and more than two bytes of bits
    const int32_t h = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Bytes px = pattern(w, h, 9, c.levels);
        // Repeats bytes 0 to 7 over the first third of the buffer. Indexes below 8 map to
        // themselves, so the source stays unchanged while it is copied.
        for (std::size_t i = 0; i < px.size() / 3; ++i)
            px[i] = px[i % 8];
        const std::string src = dir.write("src.ppm", toPpm(w, h, px));
        const std::string input = c.mono ? "ppmtopgm " + src + " | pgmtopbm -threshold | " : "cat " + src + " | ";
        bool ok = false;
        const std::string file = shell(input + "ppmtopcx " + c.options + " 2>/dev/null", &ok);
        ASSERT_TRUE(ok);
        dir.write("x.pcx", file);
        // pcxtoppm reads the file from disk while decode() gets the same bytes from memory.
        // ppmtoppm brings a grey or bitmap result to PPM for parsePpm.
        const Pnm ref = parsePpm(shell("pcxtoppm " + (dir / "x.pcx") + " 2>/dev/null | ppmtoppm"));
        ASSERT_EQ(ref.width, w);
        const Decoded d = decode(kFormatPCX, file);
        ASSERT_EQ(d.open, kResultOk);
        EXPECT_EQ(d.read, kResultOk);
        EXPECT_EQ(d.format, c.code);
        EXPECT_EQ(d.rgb(), ref.rgb);
    }
    // Packed pixels (one plane of 2 or 4 bits) are not read.
    const std::string src = dir.write("src.ppm", toPpm(w, h, pattern(w, h, 9, 2)));
    EXPECT_EQ(decode(kFormatPCX, shell("ppmtopcx -packed " + src + " 2>/dev/null")).open, kResultUnsupportedVariant);
}

// --- files made here ----------------------------------------------------------

TEST(GImageLoaderPCX, CountByteC0RepeatsItsValue256TimesAndRunsCrossRows)
{
    // 300 x 1 of 8 bits, 3 planes: 0xC0 gives 256 bytes of 0x11, a run of
    // 63 and one of 44 reach from the red plane into the green and blue ones.
    PcxHeader h = sized(300, 1, 3, 8, 300);
    // The data give 256 + 63 + 1 + 4 * 63 + 4 + 4 * 63 + 48 = 876 of the 900 plane bytes. 0xFF is
    // a run of 63 (0xFF - 0xC0), 0xC1 a run of 1, and bytes below 0xC0 such as 0x08 stand for
    // themselves.
    std::string file = header(h) + "\xC0\x11" + "\xFF\x22" + "\xC1\x33" + std::string("\xFF\x44", 2) +
                       "\xFF\x55" + "\xFF\x66" + "\xFF\x77" + std::string(4, '\x08') + "\xFF\x09" + "\xFF\x0A" +
                       "\xFF\x0B" + "\xFF\x0C" + std::string(48, '\x0D');
    const Decoded d = decode(kFormatPCX, file);
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.format, 24);
    EXPECT_EQ(d.xResolution, 72u);
    EXPECT_EQ(d.yResolution, 96u);
    std::string red(256, '\x11');
    red += std::string(44, '\x22');
    std::string green = std::string(19, '\x22') + "\x33" + std::string(63, '\x44') + std::string(63, '\x55') +
                        std::string(63, '\x66') + std::string(63, '\x77') + std::string(4, '\x08') +
                        std::string(24, '\x09');
    std::string blue = std::string(39, '\x09') + std::string(63, '\x0A') + std::string(63, '\x0B') +
                       std::string(63, '\x0C') + std::string(48, '\x0D') + std::string(24, '\xFF');
    ASSERT_EQ(green.size(), 300u);
    ASSERT_EQ(blue.size(), 300u);
    // Pixels are stored blue, green, red, filler, hence the offsets 2, 1 and 0 for the three
    // planes.
    for (int x = 0; x < 300; ++x) {
        ASSERT_EQ(d.pixels[std::size_t(4 * x + 2)], uint8_t(red[std::size_t(x)])) << x;
        ASSERT_EQ(d.pixels[std::size_t(4 * x + 1)], uint8_t(green[std::size_t(x)])) << x;
        // The data end 24 bytes early: the end reads as runs of 0xFF.
        ASSERT_EQ(d.pixels[std::size_t(4 * x)], uint8_t(blue[std::size_t(x)])) << x;
    }
}

TEST(GImageLoaderPCX, SixteenColoursTakeTheIndexFromFourPlanes)
{
    // 9 x 1: 2 bytes a plane. Pixel 0 has planes 0 and 2 set: entry 5.
    PcxHeader h = sized(9, 1, 4, 1, 2);
    h.encoding = 0;
    // Entry i is (16 * i, i, 255 - i), so the colour tells the index: 50 05 FA can be nothing but
    // entry 5.
    for (int i = 0; i < 16; ++i)
        h.palette16 += {char(16 * i), char(i), char(255 - i)};
    // Plane 0 holds the lowest index bit. Bit 0x80 of a plane's second byte is pixel 8, set in
    // planes 1 and 3: 2 + 8 = 10, the entry A0 0A F5. The explicit lengths keep the zero bytes in
    // the strings.
    std::string planes = std::string("\x80\x00", 2) + std::string("\x00\x80", 2) + std::string("\x80\x00", 2) +
                         std::string("\x00\x80", 2);
    const Decoded d = decode(kFormatPCX, header(h) + planes);
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.format, 104);
    EXPECT_EQ(d.rgb().substr(0, 3), std::string("\x50\x05\xFA", 3));
    EXPECT_EQ(d.rgb().substr(3, 3), std::string("\0\0\xFF", 3));
    EXPECT_EQ(d.rgb().substr(24, 3), std::string("\xA0\x0A\xF5", 3));  // pixel 8: planes 1 and 3
}

TEST(GImageLoaderPCX, TwoHundredFiftySixColoursTakeTheLastBytesOfTheFile)
{
    // 3 pixels in rows of 4 bytes: the fourth byte, 0x55, is padding and must not come out as a
    // pixel. Index 7 gives 07 03 F8.
    PcxHeader h = sized(3, 1, 1, 8, 4);
    h.encoding = 0;
    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette += {char(i), char(i / 2), char(255 - i)};
    // The byte before the palette is not looked at.
    const std::string file = header(h) + std::string("\x00\x07\xFF\x55", 4) + "\x0B" + palette;
    const Decoded d = decode(kFormatPCX, file);
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.format, 108);
    EXPECT_EQ(d.rgb(), std::string("\x00\x00\xFF\x07\x03\xF8\xFF\x7F\x00", 9));
    const Preview p = preview(kFormatPCX, file, 2, 2);
    ASSERT_EQ(p.code, kResultOk);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 1);
    // Width 3 shrunk to 2 takes source columns 0 and 1 (1 * 3 / 2 rounded down). The box holds
    // blue first, so entry 7 reads F8 03 07.
    EXPECT_EQ(Bytes(p.box.begin(), p.box.begin() + 8), (Bytes{0xFF, 0, 0, 0xEE, 0xF8, 3, 7, 0xEE}));
}

TEST(GImageLoaderPCX, RawPlanesTheFileCannotHoldAreRefused)
{
    // 4 x 3 true colour, raw: 36 plane bytes. A file that ends inside them
    // declares more than it holds and is refused before anything is read.
    PcxHeader h = sized(4, 3, 3, 8, 4);
    h.encoding = 0;
    const std::string whole = header(h) + std::string(12, '\x40') + std::string(12, '\x50') + std::string(12, '\x60');
    const Decoded d = decode(kFormatPCX, whole);
    ASSERT_EQ(d.read, kResultOk);
    EXPECT_EQ(d.rgb().substr(0, 3), "\x40\x40\x40");
    EXPECT_EQ(decode(kFormatPCX, whole.substr(0, whole.size() - 1)).open, kResultBadHeader);
}

TEST(GImageLoaderPCX, RunLengthDataEndAtTheEndOfTheFile)
{
    // 8 x 600 true colour: 14400 plane bytes, which runs can give from 114
    // bytes at best. 80 bytes of 0x11 and 47 of 0x22 come from the data;
    // past its end every byte reads as 0xFF, as the runs of 63 0xFF the end
    // reads as would give, however tall the window.
    PcxHeader h = sized(8, 600, 3, 8, 8);
    std::string data;
    for (int i = 0; i < 10; ++i)
        data += "\xC8\x11";
    for (int i = 0; i < 47; ++i)
        data += "\xC1\x22";
    // 256 bytes from a 2-byte run is the best rate: 14400 / 256 needs 57 runs, or 114 bytes. With
    // 113 there are 56 whole runs, at most 14336 bytes, and open refuses the file.
    ASSERT_EQ(data.size(), 114u);
    const Decoded d = decode(kFormatPCX, header(h) + data);
    ASSERT_EQ(d.read, kResultOk);
    // A row is 24 bytes, 8 for each colour, so the change at byte 80 falls in row 3: red is 0x11
    // there, green and blue are 0x22.
    std::string planes = std::string(80, '\x11') + std::string(47, '\x22');
    planes.resize(14400, '\xFF');
    std::string expected;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 8; ++x)
            for (int p = 0; p < 3; ++p)
                expected += planes[std::size_t(y * 24 + p * 8 + x)];
    EXPECT_EQ(d.rgb(), expected);
    // One byte less cannot give the window.
    EXPECT_EQ(decode(kFormatPCX, header(h) + data.substr(0, 113)).open, kResultBadHeader);
}

TEST(GImageLoaderPCX, RefusedHeaders)
{
    // A plane row needs the width in bits rounded up to bytes, and may be padded up to the next
    // multiple of 4. 17 pixels of 1 bit need 3 bytes: 2 and 5 are refused. 9 pixels of 8 bits need
    // 9 and may use 12.
    struct Case {
        const char* what;
        PcxHeader h;
        uint8_t code;
    } cases[] = {
        {"two planes of 8 bits", sized(4, 2, 2, 8, 4), kResultUnsupportedVariant},
        {"one plane of 4 bits", sized(4, 2, 1, 4, 2), kResultUnsupportedVariant},
        {"bytes per line below the width", sized(4, 2, 3, 8, 3), kResultBadHeader},
        {"bit rows below the width", sized(17, 2, 1, 1, 2), kResultBadHeader},
        {"bytes per line 0", sized(1, 1, 1, 8, 0), kResultBadHeader},
        // Plane rows are padded to 4 bytes at most: longer ones would only
        // make the decoder produce bytes no pixel shows.
        {"bytes per line past the padding", sized(8, 2, 1, 8, 12), kResultBadHeader},
        {"bit rows past the padding", sized(17, 2, 1, 1, 5), kResultBadHeader},
        {"the largest bytes per line", sized(16384, 2, 1, 8, 65535), kResultBadHeader},
        {"bytes per line padded to 4", sized(9, 2, 1, 8, 12), kResultOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(kFormatPCX, header(c.h) + std::string(64, '\0')).open, c.code) << c.what;
    PcxHeader backwards = sized(4, 2, 3, 8, 4);
    backwards.xmin = 5;
    EXPECT_EQ(decode(kFormatPCX, header(backwards)).open, kResultBadHeader);
    backwards = sized(4, 2, 3, 8, 4);
    backwards.ymin = 3;
    backwards.ymax = 2;
    EXPECT_EQ(decode(kFormatPCX, header(backwards)).open, kResultBadHeader);
    EXPECT_EQ(decode(kFormatPCX, "\x0Bxyz").open, kResultNotThisFormat);
    EXPECT_EQ(decode(kFormatPCX, "").open, kResultIOError);
}

// --- the writer --------------------------------------------------------------

TEST(GImageLoaderPCX, WriterRunsAndEscapes)
{
    // 100 x 1: red all 7 (runs of 63 and 37), green alternating 0xC5 and
    // 0x41, blue 0x00.
    Bytes px(400, 0);
    for (int x = 0; x < 100; ++x) {
        px[std::size_t(4 * x + 2)] = 7;
        // 0xC5 is above 0xBF and would read as a run count, so the writer has to wrap it as a run
        // of 1; 0x41 goes out bare.
        px[std::size_t(4 * x + 1)] = x % 2 ? 0x41 : 0xC5;
    }
    std::string out;
    ASSERT_EQ(encode(kFormatPCX, 100, 1, px, out, -1, 1, 1 << 16, 300), kResultOk);
    ASSERT_GT(out.size(), 128u);
    const std::string head = out.substr(0, 128);
    EXPECT_EQ(head.substr(0, 4), "\x0A\x05\x01\x08");
    // Window 0, 0, 99, 0 and then 300 twice, all low byte first: 300 is 0x012C.
    EXPECT_EQ(head.substr(4, 12), std::string("\0\0\0\0\x63\0\0\0\x2C\x01\x2C\x01", 12));
    EXPECT_EQ(head[65], 3);
    EXPECT_EQ(head.substr(66, 4), std::string("\x64\0\1\0", 4));
    std::string green;
    for (int x = 0; x < 50; ++x)
        green += "\xC1\xC5\x41";
    // FF 07 is 63 bytes of red and E5 07 the other 37 (0xE5 - 0xC0). The 100 green bytes make 50
    // groups of 3.
    EXPECT_EQ(out.substr(128), std::string("\xFF\x07\xE5\x07", 4) + green + std::string("\xFF\0\xE5\0", 4));
}

TEST(GImageLoaderPCX, SaveRefusalsAndShortWrites)
{
    std::string out;
    const Bytes px = pattern(3, 2, 4);
    EXPECT_EQ(encode(kFormatPCX, 3, 2, px, out, -1, 2), kResultLayerCount);
    EXPECT_TRUE(out.empty());
    // 65536 exceeds the 16-bit bytes-per-line field by one, though xmax 65535 would still fit.
    const Bytes wide(std::size_t(65536) * 4, 0);
    EXPECT_EQ(encode(kFormatPCX, 65536, 1, wide, out), kResultBadHeader);
    // Room for 100 bytes ends inside the 128-byte header, room for 130 two bytes into the plane
    // data.
    EXPECT_EQ(encode(kFormatPCX, 3, 2, px, out, -1, 1, 100), kResultIOError);
    EXPECT_EQ(encode(kFormatPCX, 3, 2, px, out, -1, 1, 130), kResultIOError);
}

TEST(GImageLoaderPCX, WrittenFilesReadBackWithTheTools)
{
    ghtest::ScratchDir dir;
    // 64 and 129 are wider than one and two runs of 63; 1 x 1 is the smallest picture.
    for (const auto& size : {std::pair<int, int>{7, 5}, {1, 1}, {64, 3}, {129, 2}}) {
        const int w = size.first;
        const int h = size.second;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Bytes px = pattern(w, h, uint32_t(w), w == 64 ? 2 : 256);
        std::string out;
        ASSERT_EQ(encode(kFormatPCX, w, h, px, out), kResultOk);
        EXPECT_EQ(uint8_t(out[66]) | uint8_t(out[67]) << 8, w);
        const std::string path = dir.write("out.pcx", out);
        const Pnm viaNetpbm = parsePpm(shell("pcxtoppm " + path + " 2>/dev/null"));
        const Pnm viaIm = parsePpm(shell("convert-im6.q16 " + path + " -depth 8 ppm:- 2>/dev/null"));
        EXPECT_EQ(viaNetpbm.rgb, rgbOf(px));
        EXPECT_EQ(viaIm.rgb, rgbOf(px));
        EXPECT_EQ(decode(kFormatPCX, out).rgb(), rgbOf(px));
    }
}

}  // namespace
