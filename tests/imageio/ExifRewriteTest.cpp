// Rewriting raw Exif blocks: dimensions, thumbnail location, new and
// transformed thumbnails, and the blocks that must be kept.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ExifRewrite.h"
#include "JpegMemory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The high byte goes first whatever the host's byte order, and the casts cut off bits above 16.
// Nothing here grows the vector, so it must already reach past at + 1.
void put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

void put32(Bytes& b, size_t at, uint32_t v)
{
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}

uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The count is fixed at 1. A SHORT takes the first two bytes of the four-byte value field, so 640
// is stored as 02 80 00 00, the last two bytes being the zeros make left there.
void entry(Bytes& t, size_t at, uint16_t tag, uint16_t type, uint32_t value)
{
    put16(t, at, tag);
    put16(t, at + 2, type);
    put32(t, at + 4, 1);
    if (type == 3)
        put16(t, at + 8, value);
    else
        put32(t, at + 8, value);
}

Bytes pixels(int w, int h)
{
    Bytes px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i * 7 + i / 13);
    return px;
}

Bytes jpeg(int w, int h)
{
    const Bytes px = pixels(w, h);
    size_t length = 0;
    // The encoder's buffer is released with free, so its bytes are copied into a vector before
    // that.
    uint8_t* data = encodeJpegToMemory(px.data(), w, h, JpegEncodeParams(), length);
    Bytes out(data, data + length);
    std::free(data);
    return out;
}

// Big-endian TIFF: IFD0 at 8 (the Exif pointer), the Exif directory at 26
// (width and height as SHORTs), IFD1 at 56 (513 and 514 unless left out),
// then gap bytes, the thumbnail and the trailer.
struct Block {
    // Allocated with new[]. rewriteExifBlock gets the address of this pointer and may store
    // another block in it, so the destructor frees whichever one is there at the end.
    uint8_t* data = nullptr;
    ~Block() { delete[] data; }
    size_t length() const { return size_t(data[0]) << 8 | data[1]; }
    const uint8_t* tiff() const { return data + 8; }
};

// Each offset is the one before plus 2 bytes of count, 12 per entry and 4 of next offset: 8 + 2 +
// 12 + 4 = 26, then 26 + 2 + 24 + 4 = 56, then 56 + 30 = 86. Adding an entry in make moves all
// that follow.
constexpr size_t kExifDir = 26;
constexpr size_t kIfd1 = 56;
constexpr size_t kThumb = 86;

void make(Block& block, const Bytes& thumb, const Bytes& trailer = {}, bool announce = true, uint32_t next1 = 0,
          size_t gap = 0)
{
    Bytes t(kThumb + gap);
    t[0] = t[1] = 'M';
    put16(t, 2, 42);
    put32(t, 4, 8);
    put16(t, 8, 1);
    entry(t, 10, 34665, 4, kExifDir);
    put32(t, 22, kIfd1);
    put16(t, kExifDir, 2);
    entry(t, kExifDir + 2, 40962, 3, 640);
    entry(t, kExifDir + 14, 40963, 3, 480);
    put32(t, kExifDir + 26, 0);
    put16(t, kIfd1, 2);
    // Without announce the layout and both values stay the same; only the tag numbers differ, so
    // nothing names the JPEG as a thumbnail.
    entry(t, kIfd1 + 2, announce ? 513 : 700, 4, uint32_t(kThumb + gap));
    entry(t, kIfd1 + 14, announce ? 514 : 701, 4, uint32_t(thumb.size()));
    put32(t, kIfd1 + 26, next1);
    t.insert(t.end(), thumb.begin(), thumb.end());
    t.insert(t.end(), trailer.begin(), trailer.end());
    // The length field counts itself and the six name bytes. It has 16 bits, so the thumbnail,
    // trailer and gap together must stay within 65535 - 8 - 86.
    const size_t L = t.size() + 8;
    block.data = new uint8_t[L];
    block.data[0] = uint8_t(L >> 8);
    block.data[1] = uint8_t(L);
    std::memcpy(block.data + 2, "Exif\0\0", 6);
    std::memcpy(block.data + 8, t.data(), t.size());
}

// Type and value of the Exif directory's entry k.
void exifEntry(const Block& b, int k, uint32_t& type, uint32_t& value)
{
    // Reads the value as a LONG. A SHORT as make writes it would come out shifted into the high
    // half, so this suits entries only after a rewrite has made them LONGs.
    const uint8_t* e = b.tiff() + kExifDir + 2 + 12 * k;
    type = uint32_t(e[2]) << 8 | e[3];
    value = get32(e + 8);
}

bool decodesAt(const uint8_t* data, size_t length, int w, int h)
{
    Bytes out(size_t(w) * h * 4);
    return decodeJpegFromMemory(data, length, out.data(), w, h);
}

TEST(ExifRewrite, ThumbnailSizes)
{
    struct Case {
        int w, h, tw, th;
    };
    // The box is 160 by 120, the other side is rounded down and kept at 1 or more: 160 * 2000 /
    // 3000 = 106.67 gives 106, and 120 * 1 / 1000 gives 1. A 100x50 image is not enlarged.
    for (const Case c : {Case{3000, 2000, 160, 106}, Case{2000, 3000, 80, 120}, Case{1600, 1200, 160, 120},
                         Case{100, 50, 100, 50}, Case{1, 1000, 1, 120}, Case{5000, 1, 160, 1}}) {
        int32_t tw = 0, th = 0;
        exifThumbnailSize(c.w, c.h, tw, th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
}

TEST(ExifRewrite, NewThumbnailAndFullDimensions)
{
    Block b;
    // Three zero bytes behind the thumbnail count as padding and do not prevent the rewrite;
    // KeptBlocks has the nonzero counterpart.
    make(b, jpeg(32, 24), Bytes(3, 0));
    const Bytes px = pixels(3000, 2000);
    uint8_t* before = b.data;
    const uint32_t n = rewriteExifBlock(&b.data, px.data(), 3000, 2000, 0, true);
    ASSERT_GT(n, 0u);
    EXPECT_NE(b.data, before);
    // The new block ends with the new JPEG, so the old thumbnail and its padding are gone.
    EXPECT_EQ(b.length(), 8 + kThumb + n);
    EXPECT_EQ(get32(b.tiff() + kIfd1 + 14 + 8), n);
    EXPECT_TRUE(decodesAt(b.data + 8 + kThumb, n, 160, 106));
    uint32_t type = 0, value = 0;
    exifEntry(b, 0, type, value);
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(value, 3000u);

    // The whole LONG, not its low 16 bits.
    uint32_t e513 = 0, e514 = 0;
    // 70000 is 0x11170, whose low 16 bits would read as 4464. The two outputs are offsets of whole
    // entries within the TIFF data, not of their values.
    EXPECT_TRUE(patchExifDimensions(b.data + 8, b.length() - 8, 70000, 5, e513, e514));
    EXPECT_EQ(e513, kIfd1 + 2);
    EXPECT_EQ(e514, kIfd1 + 14);
    exifEntry(b, 0, type, value);
    EXPECT_EQ(value, 70000u);
    exifEntry(b, 1, type, value);
    EXPECT_EQ(value, 5u);
}

TEST(ExifRewrite, TransformedThumbnail)
{
    Block b;
    const Bytes thumb = jpeg(16, 8);
    make(b, thumb);
    // With no pixels passed, the only source is the old thumbnail. Code 5 swaps its sides, 16x8 to
    // 8x16, while the dimensions 480 and 640 are stored just as given.
    const uint32_t n = rewriteExifBlock(&b.data, nullptr, 480, 640, 5, false);
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(decodesAt(b.data + 8 + kThumb, n, 8, 16));
    uint32_t type = 0, value = 0;
    exifEntry(b, 0, type, value);
    EXPECT_EQ(value, 480u);
    exifEntry(b, 1, type, value);
    EXPECT_EQ(value, 640u);
}

// Blocks that keep their thumbnail (only the size entries change), the block
// pointer as it was.
TEST(ExifRewrite, KeptBlocks)
{
    const Bytes thumb = jpeg(16, 8);
    const Bytes px = pixels(64, 48);
    struct Case {
        const char* what;
        Bytes trailer;
        bool announce;
        uint32_t next1;
    };
    const Case cases[] = {
        {"data after the thumbnail", {0, 0, 7, 0}, true, 0},
        {"a thumbnail IFD1 does not announce", {}, false, 0},
        {"IFD1 pointing back at IFD0", {}, false, 8},
    };
    for (const Case& c : cases) {
        Block b;
        make(b, thumb, c.trailer, c.announce, c.next1);
        uint8_t* before = b.data;
        const size_t length = b.length();
        // A result of 0 means no new thumbnail, yet the width must still have become 64.
        EXPECT_EQ(rewriteExifBlock(&b.data, px.data(), 64, 48, 0, true), 0u) << c.what;
        EXPECT_EQ(b.data, before) << c.what;
        EXPECT_EQ(b.length(), length) << c.what;
        uint32_t type = 0, value = 0;
        exifEntry(b, 0, type, value);
        EXPECT_EQ(value, 64u) << c.what;
    }
    // A new block above 65535 bytes keeps the old one.
    Block big;
    // The gap fills the block to exactly 65535 bytes, so a thumbnail even one byte longer than the
    // old one cannot fit.
    make(big, thumb, {}, true, 0, 65535 - 8 - kThumb - thumb.size());
    uint8_t* before = big.data;
    const Bytes large = pixels(160, 120);
    EXPECT_EQ(rewriteExifBlock(&big.data, large.data(), 160, 120, 0, true), 0u);
    EXPECT_EQ(big.data, before);
    // No block, no change of a code-0 rewrite without remaking.
    uint8_t* none = nullptr;
    EXPECT_EQ(rewriteExifBlock(&none, px.data(), 64, 48, 0, true), 0u);
    Block plain;
    make(plain, thumb);
    before = plain.data;
    EXPECT_EQ(rewriteExifBlock(&plain.data, px.data(), 64, 48, 0, false), 0u);
    EXPECT_EQ(plain.data, before);
}

// Every cut of a block, and every byte of its directories set to 0xFF, is
// read without leaving it.
TEST(ExifRewrite, DamagedBlocks)
{
    const Bytes thumb = jpeg(16, 8);
    const Bytes px = pixels(20, 10);
    Block ref;
    make(ref, thumb);
    const size_t length = ref.length();
    for (size_t cut = 0; cut <= 8 + kThumb; ++cut) {
        // Two spare bytes keep the length field writable when cut is 0 or 1.
        uint8_t* data = new uint8_t[cut + 2];
        std::memcpy(data, ref.data, cut < 2 ? 2 : cut);
        data[0] = uint8_t(cut >> 8);
        data[1] = uint8_t(cut);
        // No result is checked: the call has to return and leave a pointer that delete[] accepts.
        // Odd cuts take the transforming path, even ones the remaking path.
        rewriteExifBlock(&data, px.data(), 20, 10, cut & 1 ? 5 : 0, true);
        delete[] data;
    }
    // Starting at 8 leaves the length field and the name intact, so the damage reaches the
    // directory code.
    for (size_t at = 8; at < 8 + kThumb; ++at) {
        uint8_t* data = new uint8_t[length];
        std::memcpy(data, ref.data, length);
        data[at] = 0xFF;
        rewriteExifBlock(&data, px.data(), 20, 10, at & 1 ? 6 : 0, true);
        delete[] data;
    }
}

}  // namespace
