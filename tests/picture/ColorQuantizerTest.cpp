#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "ColorQuantizer.h"
#include "GByteOrder.h"
#include "PlatMemory.h"

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// A packed bitmap: header fields in stored order, palette, rows as given
// (each row's bytes padded here to 4).
struct Dib {
    int32_t width = 0, height = 0;
    uint16_t bits = 24;
    uint32_t compression = 0, clrUsed = 0, headerSize = 40;
    std::vector<Rgba> palette;
    std::vector<std::vector<uint8_t>> rows;

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out(std::max<std::size_t>(headerSize, 40), 0);
        gbytes::putLE32(&out[0], headerSize);
        gbytes::putLE32(&out[4], uint32_t(width));
        gbytes::putLE32(&out[8], uint32_t(height));
        gbytes::putLE16(&out[12], 1);
        gbytes::putLE16(&out[14], bits);
        gbytes::putLE32(&out[16], compression);
        gbytes::putLE32(&out[24], 2835);  // resolutions; the image size stays 0
        gbytes::putLE32(&out[28], 2835);
        gbytes::putLE32(&out[32], clrUsed);
        for (const Rgba& p : palette)
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        for (const auto& row : rows) {
            out.insert(out.end(), row.begin(), row.end());
            out.resize((out.size() + 3) / 4 * 4, 0);
        }
        return out;
    }
};

// An indexed bitmap of 1, 4 or 8 bits.
Dib indexedDib(uint16_t bits, uint32_t clrUsed, int32_t width, int32_t height, std::vector<Rgba> palette,
               std::vector<std::vector<uint8_t>> rows)
{
    Dib d;
    d.bits = bits;
    d.clrUsed = clrUsed;
    d.width = width;
    d.height = height;
    d.palette = std::move(palette);
    d.rows = std::move(rows);
    return d;
}

// One row of 24-bit pixels (blue, green, red).
Dib dib24(const std::vector<Rgba>& pixels)
{
    Dib d;
    d.width = int32_t(pixels.size());
    d.height = 1;
    d.rows.emplace_back();
    for (const Rgba& p : pixels)
        d.rows[0].insert(d.rows[0].end(), {p.b, p.g, p.r});
    return d;
}

std::vector<RGBQUAD> paletteOf(const ColorQuantizer& q)
{
    std::vector<RGBQUAD> out(q.colorCount() + 1, RGBQUAD{1, 2, 3, 4});
    EXPECT_EQ(q.palette(out.data()), q.colorCount());
    EXPECT_EQ(out.back().rgbRed, 3) << "palette() wrote past colorCount()";
    out.pop_back();
    return out;
}

bool add(ColorQuantizer& q, const Dib& d)
{
    const std::vector<uint8_t> bytes = d.bytes();
    return q.addImage(bytes.data(), bytes.size());
}

// The order leaves are visited in: the colour bits interleaved from the top,
// red before green before blue.
uint32_t treeOrder(const Rgba& c)
{
    uint32_t key = 0;
    for (int bit = 7; bit >= 0; --bit)
        key = key << 3 | uint32_t((c.r >> bit & 1) << 2 | (c.g >> bit & 1) << 1 | (c.b >> bit & 1));
    return key;
}

}  // namespace

TEST(ColorQuantizer, StaysWithinTheLimitAndListsEveryLeaf)
{
    std::vector<Rgba> pixels;
    for (int i = 0; i < 300; ++i)
        pixels.push_back({uint8_t(i * 37), uint8_t(i * 11 + i / 7), uint8_t(i), 0});
    ColorQuantizer q(256, 8);
    ASSERT_TRUE(add(q, dib24(pixels)));
    EXPECT_LE(q.leafCount(), 256u);
    EXPECT_GT(q.leafCount(), 200u);
    EXPECT_EQ(q.colorCount(), q.leafCount());
    EXPECT_EQ(paletteOf(q).size(), q.leafCount());
}

// 16 leaves, never reduced, merged four by four in tree order with each
// leaf weighted by its pixels.
TEST(ColorQuantizer, FewColoursMergeWeightedLeaves)
{
    std::vector<Rgba> colours;
    for (int i = 0; i < 16; ++i)
        colours.push_back({uint8_t(i * 16 + 3), uint8_t(255 - i * 13), uint8_t((i * 97) & 0xFF), 0});
    std::vector<Rgba> pixels;
    for (int i = 0; i < 16; ++i)
        pixels.insert(pixels.end(), size_t(i % 5 + 1), colours[size_t(i)]);
    ColorQuantizer q(4, 8);
    ASSERT_TRUE(add(q, dib24(pixels)));
    EXPECT_EQ(q.leafCount(), 16u);
    ASSERT_EQ(q.colorCount(), 4u);

    std::vector<int> order(16);
    for (int i = 0; i < 16; ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return treeOrder(colours[size_t(a)]) < treeOrder(colours[size_t(b)]); });
    const std::vector<RGBQUAD> got = paletteOf(q);
    for (int group = 0; group < 4; ++group) {
        uint32_t n = 0, r = 0, g = 0, b = 0;
        for (int k = group * 4; k < group * 4 + 4; ++k) {
            const int i = order[size_t(k)];
            const uint32_t w = uint32_t(i % 5 + 1);
            n += w;
            r += colours[size_t(i)].r * w;
            g += colours[size_t(i)].g * w;
            b += colours[size_t(i)].b * w;
        }
        EXPECT_EQ(got[size_t(group)].rgbRed, r / n) << "group " << group;
        EXPECT_EQ(got[size_t(group)].rgbGreen, g / n) << "group " << group;
        EXPECT_EQ(got[size_t(group)].rgbBlue, b / n) << "group " << group;
        EXPECT_EQ(got[size_t(group)].rgbReserved, 0);
    }
}

// Two full nodes of level 7 (A, then B) hold 16 leaves; a 17th colour C adds
// a new path. The newest node of level 7 folds first (C's, one child: still
// 17), then B: 10 leaves, B's colours averaged into one entry. In tree order
// C (top bits 1, 0, 0) comes before B (1, 1, 1).
TEST(ColorQuantizer, ReductionFoldsTheNewestNodeOfTheDeepestLevel)
{
    std::vector<Rgba> pixels;
    for (uint8_t base : {uint8_t(0x40), uint8_t(0x80)})
        for (int k = 0; k < 8; ++k)
            pixels.push_back({uint8_t(base | (k >> 2 & 1)), uint8_t(base | (k >> 1 & 1)), uint8_t(base | (k & 1)), 0});
    pixels.push_back({0xF0, 0x10, 0x20, 0});
    ColorQuantizer q(16, 8);
    ASSERT_TRUE(add(q, dib24(pixels)));
    EXPECT_EQ(q.leafCount(), 10u);
    const std::vector<RGBQUAD> got = paletteOf(q);
    ASSERT_EQ(got.size(), 10u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(got[size_t(k)].rgbRed, 0x40 | (k >> 2 & 1)) << k;
        EXPECT_EQ(got[size_t(k)].rgbBlue, 0x40 | (k & 1)) << k;
    }
    EXPECT_EQ(got[8].rgbRed, 0xF0);
    EXPECT_EQ(got[8].rgbGreen, 0x10);
    EXPECT_EQ(got[8].rgbBlue, 0x20);
    // B: (0x80 * 8 + 4) / 8 in every channel.
    EXPECT_EQ(got[9].rgbRed, 0x80);
    EXPECT_EQ(got[9].rgbGreen, 0x80);
    EXPECT_EQ(got[9].rgbBlue, 0x80);
}

// Indexed rows: nibbles high first, bits most significant first, rows padded
// to 4 bytes, biClrUsed 0 meaning 2^bits entries, reserved bytes as alpha.
// Asking for one colour averages every pixel, so the result shows which
// palette entries the pixels picked.
TEST(ColorQuantizer, IndexedRowsPickTheirPaletteEntries)
{
    const Rgba p0{0, 0, 0, 0}, p1{200, 100, 40, 0x80}, p2{40, 250, 10, 0x20};
    struct Case {
        uint16_t bits;
        uint32_t clrUsed;
        int32_t width, height;
        std::vector<std::vector<uint8_t>> rows;
        std::vector<Rgba> want;  // the pixels, any order
    } cases[] = {
        {4, 3, 3, 1, {{0x12, 0x10}}, {p1, p2, p1}},
        {4, 0, 3, 2, {{0x21, 0x20}, {0x11, 0x00}}, {p2, p1, p2, p1, p1, p0}},
        {1, 2, 10, 1, {{0x80, 0x40}}, {p1, p0, p0, p0, p0, p0, p0, p0, p0, p1}},
        {8, 0, 2, -2, {{2, 1}, {2, 2}}, {p2, p1, p2, p2}},
    };
    for (const Case& c : cases) {
        Dib d = indexedDib(c.bits, c.clrUsed, c.width, c.height, {p0, p1, p2}, c.rows);
        d.palette.resize(c.clrUsed ? c.clrUsed : size_t(1) << c.bits, p0);
        ColorQuantizer q(1, 8);
        ASSERT_TRUE(add(q, d)) << c.bits << " bits";
        uint32_t r = 0, a = 0;
        for (const Rgba& p : c.want)
            r += p.r, a += p.a;
        ASSERT_EQ(q.colorCount(), 1u);
        const RGBQUAD entry = paletteOf(q)[0];
        // One group of leaves, each one colour: the weighted average is exact
        // up to the final division.
        EXPECT_EQ(entry.rgbRed, r / c.want.size()) << c.bits << " bits";
        EXPECT_EQ(entry.rgbReserved, a / c.want.size()) << c.bits << " bits";
    }
}

TEST(ColorQuantizer, TheReservedByteIsTheAverageAlpha)
{
    ColorQuantizer q(256, 8);
    ASSERT_TRUE(add(q, indexedDib(8, 2, 2, 1, {{10, 20, 30, 0x60}, {200, 20, 30, 0x90}}, {{0, 1}})));
    const std::vector<RGBQUAD> got = paletteOf(q);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rgbReserved, 0x60);
    EXPECT_EQ(got[1].rgbReserved, 0x90);
}

TEST(ColorQuantizer, RefusesBadBitmapsAndKeepsTheTree)
{
    const Dib good =
        indexedDib(8, 4, 3, 2, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}}, {{0, 1, 2}, {3, 3, 3}});
    struct Case {
        const char* what;
        void (*spoil)(Dib&);
        std::size_t cut;  // bytes taken off the end
    } cases[] = {
        {"16 bits", [](Dib& d) { d.bits = 16; }, 0},
        {"32 bits", [](Dib& d) { d.bits = 32; }, 0},
        {"RLE8", [](Dib& d) { d.compression = 1; }, 0},
        {"header size 12", [](Dib& d) { d.headerSize = 12; }, 0},
        {"negative width", [](Dib& d) { d.width = -3; }, 0},
        {"more entries than 8 bits index", [](Dib& d) { d.clrUsed = 257; }, 0},
        {"index past the palette", [](Dib& d) { d.rows[1][2] = 4; }, 0},
        {"4-bit index past the palette", [](Dib& d) { d.bits = 4, d.rows = {{0x01, 0x20}, {0x35, 0x30}}; }, 0},
        {"a byte short", [](Dib&) {}, 1},
        {"palette cut", [](Dib& d) { d.clrUsed = 0; }, 0},
        {"rows past the end", [](Dib& d) { d.height = 3; }, 0},
    };
    for (const Case& c : cases) {
        Dib d = good;
        c.spoil(d);
        std::vector<uint8_t> bytes = d.bytes();
        bytes.resize(bytes.size() - c.cut);
        ColorQuantizer q(256, 8);
        EXPECT_FALSE(q.addImage(bytes.data(), bytes.size())) << c.what;
        EXPECT_EQ(q.leafCount(), 0u) << c.what;
    }
    // No pixels: nothing to add, however many rows.
    Dib empty = good;
    empty.width = 0;
    empty.height = INT32_MAX;
    empty.rows.clear();
    const std::vector<uint8_t> emptyBytes = empty.bytes();
    ColorQuantizer q(256, 8);
    EXPECT_TRUE(q.addImage(emptyBytes.data(), emptyBytes.size()));
    EXPECT_EQ(q.leafCount(), 0u);
    EXPECT_FALSE(q.addImage(nullptr, 0));
    EXPECT_FALSE(q.addImage(good.bytes().data(), 39));
    EXPECT_TRUE(add(q, good));
    EXPECT_EQ(q.leafCount(), 4u);
}

// A node that cannot be allocated ends the image; what was added stays
// consistent (no empty leaves), and the tree goes on growing afterwards.
TEST(ColorQuantizer, AllocationFailureLeavesAConsistentTree)
{
    ColorQuantizer q(256, 8);
    {
        plat::ScopedAllocationFailure failure(9 + 4);
        EXPECT_FALSE(add(q, dib24({{1, 2, 3, 0}, {250, 2, 3, 0}, {1, 2, 4, 0}})));
    }
    EXPECT_EQ(q.leafCount(), 1u);
    EXPECT_TRUE(add(q, dib24({{250, 2, 3, 0}})));
    const std::vector<RGBQUAD> got = paletteOf(q);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rgbRed, 1);
    EXPECT_EQ(got[1].rgbRed, 250);
}

TEST(ColorQuantizer, DepthAndTheRequestedCount)
{
    const std::vector<Rgba> pixels = {{0x00, 0, 0, 0}, {0x7F, 0, 0, 0}, {0x80, 0, 0, 0}, {0xFF, 0, 0, 0}};
    struct Case {
        uint32_t maxColors, colorBits, leaves, colours;
    } cases[] = {
        {256, 8, 4, 4},
        {256, 1, 2, 2},   // one bit: the top bit of red splits them
        {256, 0, 1, 1},   // depth 0: the root is the one leaf
        {256, uint32_t(-1), 4, 4},  // read unsigned: 8
        {2, 8, 4, 2},
        {0, 8, 4, 0},
    };
    for (const Case& c : cases) {
        ColorQuantizer q(c.maxColors, c.colorBits);
        ASSERT_TRUE(add(q, dib24(pixels)));
        EXPECT_EQ(q.leafCount(), c.leaves) << c.maxColors << " " << c.colorBits;
        EXPECT_EQ(q.colorCount(), c.colours) << c.maxColors << " " << c.colorBits;
        EXPECT_EQ(paletteOf(q).size(), c.colours);
    }
}

// One flat colour over more pixels than 32-bit sums can hold (255 * 17
// million > 2^32): the entry is still the colour.
TEST(ColorQuantizer, LargeFlatAreasKeepTheirColour)
{
    const int32_t width = 4160, height = 4100;
    const Dib d = indexedDib(1, 2, width, height, {{255, 254, 253, 0}, {0, 0, 0, 0}},
                             std::vector<std::vector<uint8_t>>(size_t(height), std::vector<uint8_t>(width / 8, 0)));
    ColorQuantizer q(256, 8);
    ASSERT_TRUE(add(q, d));
    const std::vector<RGBQUAD> got = paletteOf(q);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rgbRed, 255);
    EXPECT_EQ(got[0].rgbGreen, 254);
    EXPECT_EQ(got[0].rgbBlue, 253);
}
