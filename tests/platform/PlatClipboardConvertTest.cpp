/*
 * Feeds hand-made byte blocks to the clipboard conversions and compares the results byte for byte.
 * The helpers build packed DIBs and BMP files field by field, so a test can also spoil one field
 * and expect a refusal. Pictures go out to PNG or BMP and back through the matching reader, which
 * gives top-down 32-bit DIBs whatever the source layout. The text and URI tests need no picture
 * and pin which bytes count as UTF-8 and which lines name a local file.
 */
#include "PlatClipboardConvert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace convert = plat::clipconvert;

namespace {

// Writes in place, low byte first, so b must already reach at + 4: 0x7FFFFFFF becomes FF FF FF 7F.
void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = uint8_t(v >> (8 * i));
}

// A packed DIB: 40-byte header, then the rows as given.
std::vector<uint8_t> dib(int32_t width, int32_t height, uint16_t bits, const std::vector<uint8_t>& rows)
{
    // Header fields not set below stay 0, among them the compression at byte 16, which then means
    // plain uncompressed rows.
    std::vector<uint8_t> d(40, 0);
    put32(d, 0, 40);
    put32(d, 4, uint32_t(width));
    // A negative height marks top-down rows; the cast keeps its two's complement, so -2 is stored
    // as FE FF FF FF.
    put32(d, 8, uint32_t(height));
    d[12] = 1;
    d[14] = uint8_t(bits);
    d.insert(d.end(), rows.begin(), rows.end());
    return d;
}

// Puts the 14-byte file header in front of a packed DIB. Rows directly after the 40-byte header
// start at 14 + 40 = 54; any other offBits makes a file that points elsewhere. With a 48-byte DIB
// and 60, only 2 of the 62 bytes lie behind the offset.
std::vector<uint8_t> bmpFile(const std::vector<uint8_t>& packed, uint32_t offBits)
{
    std::vector<uint8_t> f(14, 0);
    f[0] = 'B';
    f[1] = 'M';
    put32(f, 2, uint32_t(14 + packed.size()));
    put32(f, 10, offBits);
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

// The CRC of a PNG chunk, bit by bit.
uint32_t crc32(const uint8_t* p, std::size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // Each step shifts one bit out at the low end and applies the reflected polynomial when
        // that bit was 1.
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// Only changes the pointer type; callers pass the length separately, because a test string may
// hold a NUL.
const uint8_t* u8(const char* s)
{
    return reinterpret_cast<const uint8_t*>(s);
}

}  // namespace

TEST(PlatClipboardConvert, TextBecomesUtf8ReadingOtherBytesAsCp1252)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // The literal after \x9F is split so that the letter e is not read as one more hex digit. The
    // string with a NUL gets its length 8 explicitly, or it would end at "cut" before the
    // conversion sees it.
    const Case cases[] = {
        {"plain", "plain"},
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", "Grüße €"},       // UTF-8 stays
        {"caf\xE9 \x80 \x93x\x94", "café € “x”"},                  // CP1252
        {"\xC0\x80", "À€"},                                        // an overlong form is no UTF-8
        {"\xED\xA0\x80", "í\xC2\xA0€"},                            // nor a surrogate
        {"\x81", "\xEF\xBF\xBD"},                                  // a byte CP1252 leaves empty
        {std::string("cut\0here", 8), "cut"},                      // the text ends at its NUL
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert::textToUtf8(u8(c.in.data()), c.in.size()), c.out) << c.in;
    const std::string latin1 = "caf\xE9 \x80";
    // Latin-1 maps byte 0x80 to the control character U+0080, where the CP1252 reading above gives
    // the euro sign.
    EXPECT_EQ(convert::latin1ToUtf8(u8(latin1.data()), latin1.size()), "café \xC2\x80");
}

TEST(PlatClipboardConvert, UriListsGiveTheLocalFilesOnly)
{
    // Zero-filled and passed one byte short, so the name ends in a NUL even if it was cut.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // Mixes line ends, letter case and host forms. The raw NUL line needs its length of 17, since
    // a plain literal would stop at the NUL and lose the rest of the line.
    const std::string list = std::string("# dragged from a file manager\r\n") +
                             "file:///tmp/a%20b%25c.png\r\n"
                             "file://localhost/tmp/%C3%BC.jpg\r\n"
                             "file://" + host + "/home/x.tif\r\n"
                             "FILE:/short/form.bmp\n"
                             "http://example.org/web.png\r\n"
                             "file://elsewhere/remote.png\r\n"
                             "file:///broken%2\r\n"
                             "file:///bad%zzescape\r\n"
                             "file:///with%00nul\r\n" +
                             std::string("file:///raw\0nul\r\n", 17) +
                             "file://relative\r\n"
                             "\r\n"
                             "file:///last/without/newline";
    // Escapes are decoded once, %25 to a bare percent sign, and input order is kept. Comments,
    // blank lines, other schemes or hosts, broken escapes, relative paths and NULs drop only their
    // own line.
    EXPECT_EQ(convert::filesOfUriList(list),
              (std::vector<std::string>{"/tmp/a b%c.png", "/tmp/ü.jpg", "/home/x.tif", "/short/form.bmp",
                                        "/last/without/newline"}));
    EXPECT_TRUE(convert::filesOfUriList("").empty());
}

TEST(PlatClipboardConvert, DibsGoOutAsPngAndBmpAndComeBackTopDown)
{
    // 2 x 2, top row first: red half transparent, green / blue, white.
    const std::vector<uint8_t> topDown = {0, 0, 255, 128, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    // The same picture with its two 8-byte rows swapped, so both sources must give the same
    // result.
    const std::vector<uint8_t> bottomUp = {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 128, 0, 255, 0, 255};
    std::vector<uint8_t> png, back;
    for (const auto& source : {dib(2, -2, 32, topDown), dib(2, 2, 32, bottomUp)}) {
        ASSERT_TRUE(convert::dibToPng(source.data(), source.size(), png));
        // The 8-byte signature and the 25-byte header chunk make 33 bytes; the colour type sits at
        // 8 + 8 + 9 = 25.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png[25], 6) << "colour type RGBA: some alpha is not 0";
        ASSERT_TRUE(convert::pngToDib(png.data(), png.size(), back));
        EXPECT_EQ(back, dib(2, -2, 32, topDown));
    }
    // Alpha all 0 (a bitmap without alpha): opaque RGB, alpha 255 back.
    std::vector<uint8_t> clear = topDown;
    for (std::size_t i = 3; i < clear.size(); i += 4)
        clear[i] = 0;
    const std::vector<uint8_t> noAlpha = dib(2, -2, 32, clear);
    ASSERT_TRUE(convert::dibToPng(noAlpha.data(), noAlpha.size(), png));
    EXPECT_EQ(png[25], 2) << "colour type RGB";
    ASSERT_TRUE(convert::pngToDib(png.data(), png.size(), back));
    // From here on clear holds the opaque picture, which also serves as the expected result of the
    // 24-bit case below.
    for (std::size_t i = 3; i < clear.size(); i += 4)
        clear[i] = 255;
    EXPECT_EQ(back, dib(2, -2, 32, clear));

    // 24 bits with padded rows, bottom-up, out as a BMP file and back.
    const std::vector<uint8_t> rows24 = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
    const std::vector<uint8_t> packed24 = dib(2, 2, 24, rows24);
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(convert::dibToBmpFile(packed24.data(), packed24.size(), bmp));
    EXPECT_EQ(bmp, bmpFile(packed24, 54));
    ASSERT_TRUE(convert::bmpFileToDib(bmp.data(), bmp.size(), back));
    EXPECT_EQ(back, dib(2, -2, 32, clear));
}

TEST(PlatClipboardConvert, BrokenPicturesAreRefused)
{
    std::vector<uint8_t> out;
    // One row of two pixels, 48 bytes in all; each broken variant below changes a single thing in
    // it.
    const std::vector<uint8_t> good = dib(2, -1, 32, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<uint8_t> cut = good;
    cut.resize(good.size() - 1);
    std::vector<uint8_t> eightBit = good;
    // Byte 14 is the low byte of the bit count.
    eightBit[14] = 8;
    std::vector<uint8_t> rle = good;
    // Byte 16 is the compression; 1 means run-length coding.
    rle[16] = 1;
    std::vector<uint8_t> huge = good;
    // At 4 bytes a pixel this row needs 0x1FFFFFFFC bytes, which no longer fits in 32 bits, so a
    // size computed that narrowly would come out wrong.
    put32(huge, 4, 0x7FFFFFFF);
    for (const auto& bad : {cut, eightBit, rle, huge, std::vector<uint8_t>(39, 0)}) {
        EXPECT_FALSE(convert::dibToPng(bad.data(), bad.size(), out));
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(convert::dibToBmpFile(bad.data(), bad.size(), out));
    }
    // A BMP file whose rows are not where its header says.
    EXPECT_FALSE(convert::bmpFileToDib(bmpFile(good, 60).data(), bmpFile(good, 60).size(), out));
    EXPECT_FALSE(convert::bmpFileToDib(u8("BM"), 2, out));

    std::vector<uint8_t> png;
    ASSERT_TRUE(convert::dibToPng(good.data(), good.size(), png));
    EXPECT_FALSE(convert::pngToDib(png.data(), png.size() / 2, out)) << "cut short";
    EXPECT_TRUE(out.empty());
    // A header naming more pixels than are taken (65536 x 65536, its
    // checksum mended): refused before any row.
    std::vector<uint8_t> wide = png;
    // PNG integers are big-endian, so these bytes read 65536.
    const uint8_t side[4] = {0x00, 0x01, 0x00, 0x00};
    // Width and height follow the signature, chunk length and chunk type: 8 + 4 + 4 = 16, then 20.
    std::memcpy(wide.data() + 16, side, 4);
    std::memcpy(wide.data() + 20, side, 4);
    // The checksum covers the 4 type bytes and 13 data bytes but not the length. Without mending
    // it, the file could be refused for a bad checksum and the size limit would go untested.
    const uint32_t crc = crc32(wide.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        wide[29 + std::size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    EXPECT_FALSE(convert::pngToDib(wide.data(), wide.size(), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(convert::jpegToDib(png.data(), png.size(), out)) << "no JPEG";
    // A start and an end marker with no picture between them: it begins like a JPEG, yet has
    // nothing to decode.
    const uint8_t soiOnly[] = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_FALSE(convert::jpegToDib(soiOnly, sizeof soiOnly, out));
    EXPECT_TRUE(out.empty());
}
