// The brush and paper maps: bitmaps built here byte by byte through every
// decoder, the refused headers and sizes, files that end early, and how a
// name finds its file.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../support/ScratchDir.h"
#include "CharMap.h"
#include "GStream.h"

namespace {

// Feeds the map decoder with bitmaps assembled in memory and compares every pixel it returns. A
// Bmp describes the header fields, palette and stored rows, its bytes() lays them out as a file,
// and decode() reads that through a memory stream into a map. The tests start from a valid picture
// and change a few fields, so each case differs only in what it is about. The last test writes
// such bitmaps to scratch folders and looks them up by name.
void put16(std::string& s, std::size_t at, uint32_t v)
{
    s[at] = char(v & 255);
    s[at + 1] = char(v >> 8 & 255);
}

void put32(std::string& s, std::size_t at, uint32_t v)
{
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

// The defaults describe an uncompressed 2 by 2 picture of 8 bits with a full palette. The fields
// are written as given, without checks, so that a test can build headers that contradict each
// other.
struct Bmp {
    int32_t width = 2, height = 2;
    int bitCount = 8;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    int planes = 1;
    int paletteEntries = 256;
    bool identityPalette = true;
    uint32_t coloursUsed = 0;
    std::string rows;  // the pixel data as stored
    // Moves only the offset written in the header. The pixel data stays directly behind the
    // palette.
    int dataOffsetShift = 0;

    std::string bytes() const
    {
        std::string palette;
        for (int i = 0; i < paletteEntries; ++i) {
            // Equal channels in each entry: grey i for the identity palette, or the same greys in
            // reverse.
            const char v = char(identityPalette ? i : 255 - i);
            palette += std::string{v, v, v, 0};
        }
        std::string s(54, '\0');
        s[0] = 'B';
        s[1] = 'M';
        put32(s, 2, uint32_t(54 + palette.size() + rows.size()));
        // With 256 entries of 4 bytes the data starts at 54 + 1024 = 1078.
        put32(s, 10, uint32_t(54 + int(palette.size()) + dataOffsetShift));
        put32(s, 14, headerSize);
        put32(s, 18, uint32_t(width));
        // The cast keeps the bit pattern of a negative height, which marks rows stored from the
        // top down.
        put32(s, 22, uint32_t(height));
        put16(s, 26, uint32_t(planes));
        put16(s, 28, uint32_t(bitCount));
        put32(s, 30, compression);
        put32(s, 46, coloursUsed);
        return s + palette + rows;
    }
};

std::vector<uint8_t> decode(const std::string& bytes, int& w, int& h)
{
    // The stream is given a writable pointer, which the const string cannot supply.
    std::string copy = bytes;
    GMemStream in(copy.data(), int(copy.size()), GStream::AccessRead);
    // Starts at 5 by 5 and not empty, so a refused file has to clear the map to pass as empty.
    CharMap map(5, 5);
    map.readBmp(in);
    w = map.width();
    h = map.height();
    return std::vector<uint8_t>(map.pixels(), map.pixels() + std::size_t(w) * std::size_t(h));
}

// Takes ints, so that byte values above 127 can be listed without a cast at each one.
std::string row(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

TEST(CharMap, DecodersGiveTheirValues)
{
    Bmp grey;
    grey.width = 3;
    // Rows are padded to a multiple of 4 bytes, hence the 0 after three pixels.
    grey.rows = row({10, 20, 30, 0}) + row({200, 201, 255, 0});  // bottom row first
    Bmp other = grey;
    other.identityPalette = false;
    Bmp one;
    one.width = 10;
    one.bitCount = 1;
    one.paletteEntries = 2;
    // The highest bit is the leftmost pixel. 0xA5 gives 1 0 1 0 0 1 0 1, and the top two bits of
    // 0xC0 give the last two pixels of the row.
    one.rows = row({0xA5, 0xC0, 0, 0}) + row({0xFF, 0xFF, 0, 0});
    Bmp four;
    four.width = 3;
    four.bitCount = 4;
    four.paletteEntries = 16;
    // The high nibble comes first: 0xAB and 0xC0 give 10, 11 and 12, and the last nibble is beyond
    // the width.
    four.rows = row({0x1F, 0x70, 0, 0}) + row({0xAB, 0xC0, 0, 0});
    Bmp rgb;
    rgb.width = 1;
    rgb.bitCount = 24;
    rgb.paletteEntries = 0;
    // The average is cut, not rounded: (255 + 255 + 254) / 3 is 254, and the other row gives 60 /
    // 3 = 20.
    rgb.rows = row({10, 20, 30, 0}) + row({255, 255, 254, 0});
    Bmp rgba = rgb;
    rgba.bitCount = 32;
    rgba.rows = row({10, 20, 30, 99}) + row({0, 0, 3, 255});
    Bmp w16 = rgb;
    w16.bitCount = 16;
    // Stored low byte first. 0x7FFF has all three channels at 31, and 31 * 8 = 248. 0x001F has
    // only one channel set, so its average is 248 / 3 = 82.
    w16.rows = row({0xFF, 0x7F, 0, 0}) + row({0x1F, 0x00, 0, 0});
    Bmp topDown = grey;
    // The same stored rows as grey, but now the first one is the top row.
    topDown.height = -2;

    struct Case {
        const char* what;
        Bmp bmp;
        int w, h;
        std::vector<uint8_t> values;  // top row first
    } cases[] = {
        {"8-bit identity palette", grey, 3, 2, {200, 201, 255, 10, 20, 30}},
        {"8-bit other palette gives indices", other, 3, 2, {200, 201, 255, 10, 20, 30}},
        {"1-bit gives 0 and 1", one, 10, 2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1}},
        {"4-bit nibbles", four, 3, 2, {10, 11, 12, 1, 15, 7}},
        {"24-bit average", rgb, 1, 2, {254, 20}},
        {"32-bit ignores the fourth byte", rgba, 1, 2, {1, 20}},
        {"16-bit 5-5-5", w16, 1, 2, {(0 + 0 + 248) / 3, 248}},
        {"negative height is top-down", topDown, 3, 2, {10, 20, 30, 200, 201, 255}},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        const std::vector<uint8_t> got = decode(c.bmp.bytes(), w, h);
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
        EXPECT_EQ(got, c.values) << c.what;
    }
}

TEST(CharMap, RunLengthRunsEscapesAndDelta)
{
    Bmp rle8;
    rle8.width = 6;
    rle8.height = 3;
    rle8.compression = 1;
    // Bottom row: a run of 3 sevens, an absolute run 1 2 3 (padded), end of
    // line. Middle row: a delta of (2, 1) to the top row's column 2, then
    // 9 9 and the end of the picture. The skipped pixels stay 0.
    rle8.rows = row({3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 2, 9, 0, 1});
    Bmp rle4;
    rle4.width = 5;
    rle4.height = 1;
    rle4.bitCount = 4;
    rle4.compression = 2;
    rle4.paletteEntries = 16;
    // The run of 3 alternates the nibbles of 0x12 and gives 1 2 1. The absolute run brings 10, 11
    // and 12, of which the 12 falls beyond the width of 5.
    rle4.rows = row({3, 0x12, 0, 3, 0xAB, 0xC0, 0, 0, 0, 1});
    Bmp wide = rle8;
    // One row of 6 pixels: the run of 200 fives fills it, the delta moves 250 columns and rows
    // away, and the run of sixes there leaves no trace.
    wide.height = 1;
    // A run longer than the row and a delta past the last row end nothing
    // badly: writes outside the map are dropped.
    wide.rows = row({200, 5, 0, 2, 250, 250, 4, 6, 0, 1});

    struct Case {
        const char* what;
        Bmp bmp;
        std::vector<uint8_t> values;
    } cases[] = {
        {"RLE8 with a delta", rle8, {0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 1, 2, 3}},
        {"RLE4 runs and an absolute run", rle4, {1, 2, 1, 10, 11}},
        {"RLE8 runs and deltas beyond the map", wide, {5, 5, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(decode(c.bmp.bytes(), w, h), c.values) << c.what;
    }
}

TEST(CharMap, RefusedFilesGiveEmptyMaps)
{
    Bmp good;
    good.rows = row({1, 2, 0, 0, 3, 4, 0, 0});
    // Returns the bytes of the good picture after one change, so that this change alone can be the
    // reason for refusing it.
    auto with = [&](auto change) {
        Bmp b = good;
        change(b);
        return b.bytes();
    };
    std::string notBm = good.bytes();
    notBm[0] = 'X';
    // The palette's size follows from the data offset: a shift of 4 gives 1082, and (1082 - 54) /
    // 4 = 257 entries. The sizes test the limit on the pixel count: 16385 * 16384 = 268451840 is
    // just above 2^28, and 2^30 * 2^30 would come out as 0 in 32-bit arithmetic.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no BM", notBm},
        {"header of 108 bytes", with([](Bmp& b) { b.headerSize = 108; })},
        {"header of 124 bytes", with([](Bmp& b) { b.headerSize = 124; })},
        {"width 0", with([](Bmp& b) { b.width = 0; })},
        {"negative width", with([](Bmp& b) { b.width = -4; })},
        {"height 0", with([](Bmp& b) { b.height = 0; })},
        {"two planes", with([](Bmp& b) { b.planes = 2; })},
        {"a palette of 257", with([](Bmp& b) { b.dataOffsetShift = 4; })},
        {"data offset below 54", with([](Bmp& b) { b.paletteEntries = 0; b.dataOffsetShift = -1; })},
        {"colours used 300", with([](Bmp& b) { b.coloursUsed = 300; })},
        {"2^30 x 2^30 pixels", with([](Bmp& b) { b.width = 1 << 30; b.height = 1 << 30; })},
        {"2^28 + 1 pixels", with([](Bmp& b) { b.width = (1 << 14) + 1; b.height = 1 << 14; })},
        {"2^30 rows top-down", with([](Bmp& b) { b.width = 1; b.height = -(1 << 30) - 1; })},
        {"top-down RLE", with([](Bmp& b) { b.height = -2; b.compression = 1; })},
        {"shorter than the headers", good.bytes().substr(0, 57)},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_TRUE(decode(c.bytes, w, h).empty()) << c.what;
        EXPECT_EQ(w, 0) << c.what;
        EXPECT_EQ(h, 0) << c.what;
    }
}

TEST(CharMap, ShortFilesKeepTheRowsTheyHold)
{
    Bmp b;
    b.width = 3;
    b.height = 3;
    // A stored row takes 4 bytes, so these 6 end in the middle of the second row from the bottom.
    // The pixels not reached stay 0, as does the whole top row.
    b.rows = row({1, 2, 3, 0, 4, 5});  // the bottom row and two pixels of the next
    int w = 0, h = 0;
    EXPECT_EQ(decode(b.bytes(), w, h), (std::vector<uint8_t>{0, 0, 0, 4, 5, 0, 1, 2, 3}));
    Bmp odd;
    odd.width = 2;
    odd.height = 1;
    odd.bitCount = 2;  // no decoder: the map's size, all 0
    odd.paletteEntries = 4;
    // All bits are set, so any decoding of these bytes would show as values other than 0.
    odd.rows = row({0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(decode(odd.bytes(), w, h), (std::vector<uint8_t>{0, 0}));
}

TEST(CharMap, NamesFindTheirFiles)
{
    ghtest::ScratchDir dir;
    Bmp b;
    b.width = 1;
    b.height = 1;
    // Each file holds one pixel with its own value, 42, 43 or 44, which tells which file was read.
    b.rows = row({42, 0, 0, 0});
    std::filesystem::create_directories(dir / "fx/art_brushes");
    std::filesystem::create_directories(dir / "fx/art_paper");
    std::filesystem::create_directories(dir / "elsewhere");
    dir.write("fx/art_brushes/b.bmp", b.bytes());
    b.rows = row({43, 0, 0, 0});
    dir.write("fx/art_paper/p.bmp", b.bytes());
    b.rows = row({44, 0, 0, 0});
    dir.write("elsewhere/b.bmp", b.bytes());
    const GString folder((dir / "fx/").c_str());
    // A bare name is looked up in the subfolder for its kind, so p.bmp is not found as a brush and
    // the unknown kind 2 finds nothing. A name with a folder is used as it is and the kind plays
    // no part, which is why even 7 gives 42. A missing file or a folder in place of one gives an
    // empty map.
    struct Case {
        std::string name;
        int kind;
        int value;  // -1 for an empty map
    } cases[] = {
        {"b.bmp", CharMap::Brush, 42},
        {"p.bmp", CharMap::Paper, 43},
        {"p.bmp", CharMap::Brush, -1},
        {dir / "elsewhere/b.bmp", CharMap::Brush, 44},
        {dir / "elsewhere/b.bmp", CharMap::Paper, 44},
        {"b.bmp", 2, -1},
        {dir / "fx/art_brushes/b.bmp", 7, 42},
        {"missing.bmp", CharMap::Brush, -1},
        {dir / "fx", CharMap::Brush, -1},
    };
    for (const Case& c : cases) {
        const CharMap map(GString(c.name.c_str()), c.kind, folder);
        if (c.value < 0) {
            EXPECT_TRUE(map.isEmpty()) << c.name << " " << c.kind;
        } else {
            // Asserted before the pixel is read, since an empty map has none at (0, 0).
            ASSERT_EQ(map.width(), 1) << c.name << " " << c.kind;
            EXPECT_EQ(map.at(0, 0), c.value) << c.name << " " << c.kind;
        }
    }
    // The subfolder's name is put directly behind the given folder, which therefore ends in a
    // slash. Any slash in the name turns this off.
    EXPECT_EQ(std::string(CharMap::resolvePath("t.bmp", CharMap::Paper, "/p/fx/").c_str()), "/p/fx/art_paper/t.bmp");
    EXPECT_EQ(std::string(CharMap::resolvePath("a/t.bmp", CharMap::Paper, "/p/fx/").c_str()), "a/t.bmp");
    // A relative name with a folder is read from the current folder.
    GTmpCurDir inScratch(GFileName(dir.path().c_str()));
    // The base folder does not exist, so the map can be filled only if the name is taken relative
    // to the current folder.
    const CharMap relative("elsewhere/b.bmp", CharMap::Brush, "/nowhere/fx/");
    // A copy has to bring along both the size and the pixels, and copying an empty map has to work
    // too.
    const CharMap copy(relative);
    ASSERT_EQ(copy.width(), 1);
    EXPECT_EQ(copy.at(0, 0), 44);
    const CharMap empty;
    EXPECT_TRUE(CharMap(empty).isEmpty());
}

}  // namespace
