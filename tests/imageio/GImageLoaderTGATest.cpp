/*
 * Tests the TGA decoder, preview and writer through the shared helpers decode, preview and encode,
 * which work on whole files held in strings. Input files come either from netpbm's pamtotga, with
 * tgatoppm as the reference, or from a TgaHeader that is turned into bytes and followed by
 * hand-written pixel data. The writer's output is compared byte by byte and also read back with
 * netpbm, ImageMagick and the decoder. Pixels in memory are four bytes with blue first, whereas
 * rgb() and the tools give three bytes with red first, so expected strings often look reversed.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/ScratchDir.h"
#include "StreamLoaderSupport.h"

using namespace loadertest;

namespace {

// The defaults describe a valid 1 x 1 uncompressed true-colour file of 24 bits, stored top-down. A
// test sets just the fields that matter to it.
struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t type = 2;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapBits = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t depth = 24;
    // Bit 0x20 means top-down and bit 0x10 right to left. The low four bits give the number of
    // alpha bits, so 0x28 is top-down with 8 of them.
    uint8_t descriptor = 0x20;
};

// Low byte first, as TGA stores its 16-bit fields.
void putLE16(std::string& s, uint16_t v)
{
    s += char(v & 0xFF);
    s += char(v >> 8);
}

// Writes the fields one at a time, because the struct may hold padding and follows the machine's
// byte order. The result is 18 bytes long, with the depth at offset 16 and the descriptor at 17.
std::string header(const TgaHeader& h)
{
    std::string s;
    s += char(h.idLength);
    s += char(h.mapType);
    s += char(h.type);
    putLE16(s, h.mapFirst);
    putLE16(s, h.mapLength);
    s += char(h.mapBits);
    // The image origin, x then y, which stays 0 in these files.
    putLE16(s, 0);
    putLE16(s, 0);
    putLE16(s, h.width);
    putLE16(s, h.height);
    s += char(h.depth);
    s += char(h.descriptor);
    return s;
}

// The decoded image as red, green, blue bytes, which is what the tools give.
std::string decodedRgb(const std::string& file)
{
    // EXPECT is used here since the ASSERT macros need a function that returns void. After a
    // failure the function still goes on and returns what rgb() gives.
    const Decoded d = decode(kFormatTGA, file);
    EXPECT_EQ(d.open, kResultOk);
    EXPECT_EQ(d.read, kResultOk);
    return d.rgb();
}

// --- against netpbm ---------------------------------------------------------

struct ToolCase {
    const char* options;
    int levels;       // colours per channel of the source picture
    bool grey;        // the source is a PGM
    // The pixel format the decoder must report: 24 for true colour, 208 for both colour-mapped and
    // grey files.
    PixelFormat code;
};

TEST(GImageLoaderTGA, PamtotgaFilesDecodeAsTgatoppmDoes)
{
    // The -cmap cases use 4 levels per channel, at most 4 * 4 * 4 = 64 colours, which fit a map
    // reached by 8-bit indexes.
    const ToolCase cases[] = {
        {"-rgb", 256, false, 24},   {"-rgb -norle", 256, false, 24}, {"-cmap", 4, false, 208},
        {"-cmap -norle", 4, false, 208}, {"-mono", 256, true, 208}, {"-mono -norle", 256, true, 208},
    };
    ghtest::ScratchDir dir;
    // Odd sizes, and many equal neighbours so that run packets occur.
    const int32_t w = 13;
    const int32_t h = 6;
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.options);
        Bytes px = pattern(w, h, 36, c.levels);
        for (std::size_t i = 0; i < px.size() / 2; ++i)
            px[i] = px[i % 12];
        const std::string src = dir.write("src.ppm", toPpm(w, h, px));
        const std::string input = c.grey ? "ppmtopgm " + src + " | " : "cat " + src + " | ";
        bool ok = false;
        // The tool's messages are dropped so that the string holds nothing but the image.
        const std::string file = shell(input + "pamtotga " + c.options + " 2>/dev/null", &ok);
        ASSERT_TRUE(ok);
        // With this bit clear the decoder has to turn the rows over to match the reference, so
        // these cases cover the flip as well.
        ASSERT_EQ(file[17] & 0x20, 0) << "pamtotga writes bottom-up files";
        dir.write("x.tga", file);
        const Pnm ref = parsePpm(shell("tgatoppm " + (dir / "x.tga") + " 2>/dev/null"));
        // An empty or failed reference is caught here, before its pixels are compared.
        ASSERT_EQ(ref.width, w);
        const Decoded d = decode(kFormatTGA, file);
        ASSERT_EQ(d.open, kResultOk);
        EXPECT_EQ(d.read, kResultOk);
        EXPECT_EQ(d.format, c.code);
        EXPECT_EQ(d.rgb(), ref.rgb);
    }
}

// --- files made here, checked by the format's rules --------------------------

TEST(GImageLoaderTGA, SixteenBitPixelsShiftTheirFiveBitChannels)
{
    TgaHeader h;
    h.width = 3;
    h.depth = 16;
    std::string file = header(h);
    // White, then a value with the top bit set and blue 1, then red 11, green 11, blue 10. The
    // last gives 88, 88, 80 after the shift, and the top bit must not show up in any channel.
    const uint16_t values[] = {0x7FFF, 0x8001, 0x2D6A};
    std::string expected;
    for (uint16_t v : values) {
        putLE16(file, v);
        expected += {char(((v >> 10) & 31) << 3), char(((v >> 5) & 31) << 3), char((v & 31) << 3)};
    }
    const Decoded d = decode(kFormatTGA, file);
    EXPECT_EQ(d.format, 16);
    EXPECT_EQ(d.rgb(), expected);
    // Full intensity is 31 << 3 = 248 and not 255, as the low three bits stay zero. The fixed
    // number does not depend on the formula used above.
    EXPECT_EQ(d.rgb().substr(0, 3), std::string(3, char(248)));
}

TEST(GImageLoaderTGA, RowAndColumnOrderFollowTheDescriptor)
{
    // 3 x 2 pixels in file order p0..p5, blue = 10 * index.
    std::string pixels;
    for (int i = 0; i < 6; ++i)
        pixels += {char(10 * i), char(1), char(2)};
    // Blue is the third byte of each rgb() triple. Dividing by 10 gives back the index of the
    // pixel in the file.
    auto blues = [](const std::string& rgb) {
        std::vector<int> out;
        for (std::size_t i = 2; i < rgb.size(); i += 3)
            out.push_back(uint8_t(rgb[i]) / 10);
        return out;
    };
    struct Case {
        uint8_t descriptor;
        std::vector<int> order;  // file pixel index shown at each position
    } cases[] = {
        {0x20, {0, 1, 2, 3, 4, 5}},  // top-down, left to right
        {0x00, {3, 4, 5, 0, 1, 2}},  // bottom-up
        {0x30, {2, 1, 0, 5, 4, 3}},  // top-down, right to left
        {0x10, {5, 4, 3, 2, 1, 0}},  // bottom-up, right to left
    };
    for (const Case& c : cases) {
        TgaHeader h;
        h.width = 3;
        h.height = 2;
        h.descriptor = c.descriptor;
        EXPECT_EQ(blues(decodedRgb(header(h) + pixels)), c.order) << int(c.descriptor);
    }
}

TEST(GImageLoaderTGA, ColourMapWithAFirstIndexLeavesTheIndexesBelowItBlack)
{
    TgaHeader h;
    h.type = 1;
    h.mapType = 1;
    // The map stores entries for indexes 2 and 3 alone. Indexes 0 and 1 below it and 200 above it
    // must give black.
    h.mapFirst = 2;
    h.mapLength = 2;
    h.depth = 8;
    h.mapBits = 32;  // the fourth byte of each entry is dropped
    h.width = 5;
    // The three bytes "abc" stand between the header and the map. If they were not skipped, all
    // map entries would be shifted.
    h.idLength = 3;
    std::string file = header(h) + "abc";
    file += std::string("\x10\x20\x30\x99\x40\x50\x60\x99", 8);  // entries 2 and 3, blue first
    file += std::string("\x00\x01\x02\x03\xC8", 5);               // 200: beyond the map
    const Decoded d = decode(kFormatTGA, file);
    EXPECT_EQ(d.format, 208);
    const std::string expected("\0\0\0" "\0\0\0" "\x30\x20\x10" "\x60\x50\x40" "\0\0\0", 15);
    EXPECT_EQ(d.rgb(), expected);
}

TEST(GImageLoaderTGA, GreyWithAlphaTakesTheGreyFromTheFirstByte)
{
    TgaHeader h;
    h.type = 3;
    h.width = 2;
    h.depth = 16;
    // The 8 alpha bits declared here make 16-bit grey acceptable; with none declared it is
    // refused, as RefusedHeaders shows. The second byte of each pixel, 0xFF and 0x00, must leave
    // the grey unchanged.
    h.descriptor = 0x28;
    const Decoded d = decode(kFormatTGA, header(h) + std::string("\x40\xFF\x90\x00", 4));
    EXPECT_EQ(d.format, 16);
    EXPECT_EQ(d.rgb(), std::string("\x40\x40\x40\x90\x90\x90", 6));
}

TEST(GImageLoaderTGA, RunLengthPacketsAcrossRowsLoadLikeTheRawTwin)
{
    // 5 x 3 at 24 bits: a run of 7 from row 0 into row 1, a raw packet of
    // 6 from row 1 into row 2, a run of 2 to the end.
    const int w = 5;
    const int h = 3;
    std::vector<std::string> px;
    for (int i = 0; i < 7; ++i)
        px.push_back("\x11\x22\x33");
    for (int i = 0; i < 6; ++i)
        px.push_back({char(40 + i), char(50 + i), char(60 + i)});
    px.push_back("\x77\x88\x99");
    px.push_back("\x77\x88\x99");
    TgaHeader raw;
    raw.width = w;
    raw.height = h;
    std::string rawFile = header(raw);
    for (const std::string& p : px)
        rawFile += p;
    TgaHeader rle = raw;
    rle.type = 10;
    // A packet's low seven bits hold its pixel count less one, and the top bit marks a run. So
    // 0x80 | 6 repeats one pixel 7 times, and 5 announces 6 pixels written out.
    std::string rleFile = header(rle) + char(0x80 | 6) + px[0] + char(5);
    for (int i = 7; i < 13; ++i)
        rleFile += px[std::size_t(i)];
    // Pixels 13 and 14 as a run of 2, which completes 7 + 6 + 2 = 15 = 5 * 3.
    rleFile += char(0x80 | 1) + px[13];
    const Decoded a = decode(kFormatTGA, rawFile);
    const Decoded b = decode(kFormatTGA, rleFile);
    EXPECT_EQ(b.read, kResultOk);
    EXPECT_EQ(a.pixels, b.pixels);
    // A packet of 128 that covers two whole rows of 64 and a raw one after it.
    TgaHeader wide;
    wide.type = 10;
    wide.width = 64;
    wide.height = 3;
    wide.descriptor = 0;
    // 0xFF is a run of 128, the longest a packet can hold, and 0x80 | 63 a run of 64: together the
    // 192 pixels of 64 x 3.
    std::string wideFile = header(wide) + char(0xFF) + "\x01\x02\x03" + char(0x80 | 63) + "\x04\x05\x06";
    const Decoded c = decode(kFormatTGA, wideFile);
    ASSERT_EQ(c.read, kResultOk);
    EXPECT_EQ(c.rgb().substr(0, 3), "\x06\x05\x04");  // bottom-up: the last row on top
    // The first packet fills the first two file rows, which are the lower two on screen, so the
    // last pixel shown comes from it.
    EXPECT_EQ(c.rgb().substr(c.rgb().size() - 3), "\x03\x02\x01");
}

TEST(GImageLoaderTGA, ThirtyTwoBitFilesLoadOpaque)
{
    TgaHeader h;
    h.width = 2;
    h.depth = 32;
    h.descriptor = 0x28;
    // The fourth bytes 0x00 and 0x80 are both replaced by 255, even though the descriptor declares
    // alpha.
    const Decoded d = decode(kFormatTGA, header(h) + std::string("\x01\x02\x03\x00\x04\x05\x06\x80", 8));
    EXPECT_EQ(d.format, 32);
    EXPECT_EQ(d.pixels, (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(GImageLoaderTGA, DataThatEndEarly)
{
    // A raw 4 x 3 top-down file cut after five and a half pixels cannot hold
    // its declared size and is refused; a run-length one that ends inside
    // its second packet opens with the rest black.
    TgaHeader h;
    h.width = 4;
    h.height = 3;
    std::string file = header(h);
    for (int i = 0; i < 5; ++i)
        file += "\x10\x20\x30";
    file += "\x10";
    EXPECT_EQ(decode(kFormatTGA, file).open, kResultBadHeader);
    // 4 x 3 pixels of four bytes: the first five get the colour, the rest stay black, and all are
    // opaque.
    Bytes expected(48, 0);
    for (int i = 0; i < 5; ++i) {
        expected[std::size_t(4 * i)] = 0x10;
        expected[std::size_t(4 * i + 1)] = 0x20;
        expected[std::size_t(4 * i + 2)] = 0x30;
    }
    for (std::size_t i = 3; i < expected.size(); i += 4)
        expected[i] = 255;
    h.type = 10;
    // 0x84 is a run of 5. 0x05 promises 6 pixels, but just two bytes of the first follow; that
    // incomplete pixel must not appear, and reading still succeeds.
    const std::string rle = header(h) + char(0x84) + "\x10\x20\x30" + char(0x05) + "\x10\x20";
    const Decoded r = decode(kFormatTGA, rle);
    EXPECT_EQ(r.read, kResultOk);
    EXPECT_EQ(r.pixels, expected);
    // Packets give at most 128 pixels: 40000 x 4 pixels need at least 1250
    // packets of 4 bytes.
    h.width = 40000;
    h.height = 4;
    // 160000 pixels / 128 = 1250 packets, and 1250 * 4 = 5000 bytes. One byte less is already
    // refused on opening; the second call checks the opening alone.
    EXPECT_EQ(decode(kFormatTGA, header(h) + std::string(4999, '\xFF')).open, kResultBadHeader);
    EXPECT_EQ(decode(kFormatTGA, header(h) + std::string(5000, '\xFF')).open, kResultOk);
}

TEST(GImageLoaderTGA, RefusedHeaders)
{
    struct Case {
        const char* what;
        TgaHeader h;
        std::string after;
        uint8_t code;
    };
    // Starts from the valid default header, so a refusal comes from the fields changed in that
    // case.
    auto with = [](auto change) {
        TgaHeader h;
        change(h);
        return h;
    };
    // Grey depth counts without alpha: 16 bits less the 4 of descriptor 0x24 leaves 12, and
    // descriptor 0x20 leaves 16. The short map needs 4 * 3 = 12 bytes and finds 5, which is a
    // reading error and not a bad header.
    const Case cases[] = {
        {"type 32", with([](TgaHeader& h) { h.type = 32; }), "", kResultUnsupportedVariant},
        {"type 33", with([](TgaHeader& h) { h.type = 33; }), "", kResultUnsupportedVariant},
        {"width 0", with([](TgaHeader& h) { h.width = 0; }), "", kResultBadHeader},
        {"height 0", with([](TgaHeader& h) { h.height = 0; }), "", kResultBadHeader},
        {"map with true colour", with([](TgaHeader& h) { h.mapType = 1; }), "", kResultUnsupportedVariant},
        {"mapped without map", with([](TgaHeader& h) { h.type = 1; h.depth = 8; }), "", kResultUnsupportedVariant},
        {"empty map", with([](TgaHeader& h) { h.type = 9; h.mapType = 1; h.depth = 8; h.mapBits = 24; }), "",
         kResultUnsupportedVariant},
        {"16-bit map entries",
         with([](TgaHeader& h) { h.type = 1; h.mapType = 1; h.depth = 8; h.mapBits = 16; h.mapLength = 1; }), "\0\0",
         kResultUnsupportedVariant},
        {"depth 15", with([](TgaHeader& h) { h.depth = 15; }), "", kResultUnsupportedVariant},
        {"grey of 12 bits", with([](TgaHeader& h) { h.type = 3; h.depth = 16; h.descriptor = 0x24; }), "",
         kResultUnsupportedVariant},
        {"grey of 16 bits", with([](TgaHeader& h) { h.type = 11; h.depth = 16; }), "", kResultUnsupportedVariant},
        {"short colour map",
         with([](TgaHeader& h) { h.type = 1; h.mapType = 1; h.depth = 8; h.mapBits = 24; h.mapLength = 4; }),
         "\1\2\3\4\5", kResultIOError},
    };
    // The result of opening is compared, so the refusal has to come before any pixels are read.
    for (const Case& c : cases)
        EXPECT_EQ(decode(kFormatTGA, header(c.h) + c.after).open, c.code) << c.what;
    // One byte short of the 18-byte header.
    EXPECT_EQ(decode(kFormatTGA, header(TgaHeader()).substr(0, 17)).open, kResultIOError);
}

TEST(GImageLoaderTGA, PreviewIsFittedAndTurnedLikeTheImage)
{
    // 6 x 4 bottom-up and right to left into a 3 x 3 box: 3 x 2, every
    // second file row and column, then turned.
    TgaHeader h;
    h.width = 6;
    h.height = 4;
    h.descriptor = 0x10;
    std::string file = header(h);
    // Each pixel carries its own file position, column in blue and row in green, so a preview
    // pixel tells where it was taken from.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            file += {char(x), char(y), char(0x40)};
    const Preview p = preview(kFormatTGA, file, 3, 3);
    ASSERT_EQ(p.code, kResultOk);
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    // Preview rows show file rows 0 and 2 before the turn, columns 0, 2, 4.
    const int fileRow[2] = {2, 0};
    const int fileColumn[3] = {4, 2, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // The rows of the box lie one after another, 3 pixels of four bytes each.
            const uint8_t* px = &p.box[std::size_t((y * 3 + x) * 4)];
            EXPECT_EQ(px[0], fileColumn[x]);
            EXPECT_EQ(px[1], fileRow[y]);
            EXPECT_EQ(px[3], 0xEE) << "the alpha byte of 24-bit pixels stays";
        }
    // The box has three rows but the preview fills two, so byte 24, the first of the third row,
    // must keep its fill value.
    EXPECT_EQ(p.box[std::size_t(2 * 3 * 4)], 0xEE) << "rows below the preview stay";
}

// --- the writer --------------------------------------------------------------

TEST(GImageLoaderTGA, SaveChoosesDepthByAlphaAndWritesTopDown)
{
    std::string out;
    Bytes opaque = pattern(3, 2, 1);
    ASSERT_EQ(encode(kFormatTGA, 3, 2, opaque, out), kResultOk);
    // The 18-byte header and six pixels of four bytes. With alpha 0 throughout, as in the second
    // picture below, the writer drops the alpha byte and stores three.
    EXPECT_EQ(out.size(), 18u + 6 * 4);
    // No identification text, no colour map, uncompressed true colour.
    EXPECT_EQ(out.substr(0, 3), std::string("\0\0\2", 3));
    EXPECT_EQ(uint8_t(out[16]), 32);
    EXPECT_EQ(uint8_t(out[17]), 0x28);
    Bytes clear = pattern(3, 2, 1, 256, 0);
    ASSERT_EQ(encode(kFormatTGA, 3, 2, clear, out), kResultOk);
    EXPECT_EQ(out.size(), 18u + 6 * 3);
    EXPECT_EQ(uint8_t(out[16]), 24);
    EXPECT_EQ(uint8_t(out[17]), 0x20);
    // The file keeps the order of the bytes in memory, blue first.
    EXPECT_EQ(out.substr(18, 3), std::string(reinterpret_cast<const char*>(clear.data()), 3));
}

TEST(GImageLoaderTGA, RunLengthWriterKeepsPacketsInTheRow)
{
    std::string out;
    // One colour with alpha 0, so pixels are stored in three bytes and a run packet takes four.
    Bytes row(300 * 4, 0);
    for (std::size_t i = 0; i < row.size(); i += 4)
        row[i] = 7;
    ASSERT_EQ(encode(kFormatTGA, 300, 1, row, out, 1), kResultOk);
    EXPECT_EQ(out[2], 10);
    // 300 pixels split into 128 + 128 + 44, and 0xAB is 0x80 | 43. The length is passed along
    // because the data contain zero bytes.
    EXPECT_EQ(out.substr(18), std::string("\xFF\x07\0\0\xFF\x07\0\0\xAB\x07\0\0", 12));

    // Six pixels, 1, 2, 3, 4, 5, 5. The first call takes them as 4 x 1 and so uses four; the
    // second takes all six as 3 x 2.
    const Bytes abcd = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0};
    ASSERT_EQ(encode(kFormatTGA, 4, 1, abcd, out, 1), kResultOk);
    // The raw packet stops after three pixels, and the pixel that ends the row gets a packet of
    // its own: 10 + 4 = 14 bytes.
    EXPECT_EQ(out.substr(18), std::string("\x02\1\0\0\2\0\0\3\0\0\x00\4\0\0", 14));
    // Rows 1, 2, 3 and 4, 5, 5: a raw packet stops before a pixel that
    // starts a run or ends the row, and no packet crosses a row.
    ASSERT_EQ(encode(kFormatTGA, 3, 2, abcd, out, 1), kResultOk);
    EXPECT_EQ(out.substr(18), std::string("\x01\1\0\0\2\0\0\x00\3\0\0\x00\4\0\0\x81\5\0\0", 19));
}

TEST(GImageLoaderTGA, SaveRefusals)
{
    std::string out;
    const Bytes px = pattern(2, 2, 3);
    EXPECT_EQ(encode(kFormatTGA, 2, 2, px, out, 0, 2), kResultLayerCount);
    EXPECT_TRUE(out.empty());
    // 65536 is one more than the 16-bit width field can hold. The refusal must come before
    // anything is written.
    const Bytes wide(std::size_t(65536) * 4, 0);
    EXPECT_EQ(encode(kFormatTGA, 65536, 1, wide, out), kResultBadHeader);
    EXPECT_TRUE(out.empty());
    // With 10 and 24 as the last argument, one on each side of the 18-byte header, the
    // uncompressed and the run-length writer must both report the error.
    EXPECT_EQ(encode(kFormatTGA, 2, 2, px, out, 0, 1, 10), kResultIOError);
    EXPECT_EQ(encode(kFormatTGA, 2, 2, px, out, 1, 1, 24), kResultIOError);
}

TEST(GImageLoaderTGA, WrittenFilesReadBackWithTheTools)
{
    ghtest::ScratchDir dir;
    struct Case {
        int32_t w, h;
        int compression;
        uint8_t alpha;
    } cases[] = {{7, 5, 0, 0}, {7, 5, 1, 0}, {1, 3, 1, 255}, {130, 2, 1, 255}, {9, 4, 0, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " rle " + std::to_string(c.compression));
        // Three levels per channel keep the colours few, at most 27.
        Bytes px = pattern(c.w, c.h, uint32_t(c.w * 31 + c.compression), 3, c.alpha);
        std::string out;
        ASSERT_EQ(encode(kFormatTGA, c.w, c.h, px, out, c.compression), kResultOk);
        const std::string path = dir.write("out.tga", out);
        // The tools are independent of this decoder, so a mistake that the writer and the decoder
        // share would still be noticed.
        const Pnm viaNetpbm = parsePpm(shell("tgatoppm " + path + " 2>/dev/null"));
        const Pnm viaIm = parsePpm(shell("convert-im6.q16 " + path + " -depth 8 ppm:- 2>/dev/null"));
        EXPECT_EQ(viaNetpbm.width, c.w);
        EXPECT_EQ(viaNetpbm.rgb, rgbOf(px));
        EXPECT_EQ(viaIm.rgb, rgbOf(px));
        const Decoded back = decode(kFormatTGA, out);
        EXPECT_EQ(back.rgb(), rgbOf(px));
    }
}

}  // namespace
