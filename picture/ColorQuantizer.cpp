/*
 * Reduces the colours of uncompressed 1, 4, 8 and 24-bit bitmaps to a small palette with an
 * octree. Each pixel walks down from the root, one bit of red, green and blue a level, to a leaf
 * that sums its channels. Whenever the leaves exceed the limit, the deepest inner nodes are folded
 * into leaves. The tree outlives each addImage call, so colours add up across bitmaps until
 * palette averages the leaves.
 */
#include "ColorQuantizer.h"

#include <new>
#include <vector>

#include "GByteOrder.h"
#include "PlatMemory.h"

// Sums and counts are 64-bit: one flat colour over more than about 8.4
// million pixels would overflow 32-bit channel sums.
struct ColorQuantizer::Node {
    // Set at full depth, or higher up by reduce. The sums of an inner node stay 0 until it is
    // folded.
    bool leaf = false;
    uint64_t pixelCount = 0;
    uint64_t red = 0;
    uint64_t green = 0;
    uint64_t blue = 0;
    uint64_t alpha = 0;
    Node* child[8] = {};
    Node* next = nullptr;  // the next node of the same level's reducible list
};

namespace {

constexpr std::size_t kHeaderSize = 40;

BITMAPINFOHEADER parseHeader(const uint8_t* p)
{
    using gbytes::getLE16;
    using gbytes::getLE32;
    BITMAPINFOHEADER h;
    h.biSize = getLE32(p);
    h.biWidth = LONG(getLE32(p + 4));
    h.biHeight = LONG(getLE32(p + 8));
    h.biPlanes = getLE16(p + 12);
    h.biBitCount = getLE16(p + 14);
    h.biCompression = getLE32(p + 16);
    h.biSizeImage = getLE32(p + 20);
    h.biXPelsPerMeter = LONG(getLE32(p + 24));
    h.biYPelsPerMeter = LONG(getLE32(p + 28));
    h.biClrUsed = getLE32(p + 32);
    h.biClrImportant = getLE32(p + 36);
    return h;
}

// Where the parts of a checked bitmap lie.
struct DibLayout {
    uint32_t bits;
    int64_t width;
    int64_t rows;
    int64_t rowBytes;
    const uint8_t* palette;
    uint32_t paletteCount;
    const uint8_t* pixels;
};

bool layoutOf(const uint8_t* dib, std::size_t size, DibLayout& out)
{
    if (!dib || size < kHeaderSize)
        return false;
    const BITMAPINFOHEADER h = parseHeader(dib);
    const uint32_t bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return false;
    // Longer headers pass too, since the palette is found through biSize; only the first 40 bytes
    // are read.
    if (h.biSize < kHeaderSize || h.biCompression != BI_RGB || h.biWidth < 0)
        return false;
    uint64_t entries = h.biClrUsed;
    if (bits <= 8) {
        // Zero means a full table, 16 entries at 4 bits. At 24 bits the entries are counted only
        // to skip over them.
        if (entries == 0)
            entries = uint64_t(1) << bits;
        else if (entries > uint64_t(1) << bits)
            return false;
    }
    out.bits = bits;
    out.width = h.biWidth;
    // Widened before negating, since -2147483648 has no positive 32-bit counterpart.
    out.rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    // Rows are padded to whole 4-byte words: 5 pixels of 24 bits make 120 bits, (120 + 31) / 32 =
    // 4 words, 16 bytes.
    out.rowBytes = (int64_t(bits) * out.width + 31) / 32 * 4;
    const uint64_t paletteAt = h.biSize;
    const uint64_t pixelsAt = paletteAt + entries * 4;
    // Even the largest width and height give about 1.38e19, below 2^64, so the sum cannot wrap
    // round and pass the size check.
    const uint64_t end = pixelsAt + uint64_t(out.rowBytes) * uint64_t(out.rows);
    if (end > size)
        return false;
    out.palette = dib + paletteAt;
    out.paletteCount = uint32_t(entries);
    out.pixels = dib + pixelsAt;
    return true;
}

// The palette index of pixel x of a row of 1, 4 or 8 bits: the high nibble
// first, the most significant bit first.
template <uint32_t BITS>
inline uint32_t indexAt(const uint8_t* row, int64_t x)
{
    if (BITS == 8)
        return row[x];
    if (BITS == 4)
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

template <uint32_t BITS>
bool indicesInPalette(const DibLayout& d)
{
    for (int64_t y = 0; y < d.rows; ++y) {
        const uint8_t* row = d.pixels + y * d.rowBytes;
        for (int64_t x = 0; x < d.width; ++x)
            if (indexAt<BITS>(row, x) >= d.paletteCount)
                return false;
    }
    return true;
}

bool indicesInPalette(const DibLayout& d)
{
    // Only a short palette can be overrun: with 10 entries, 4-bit pixels may still hold 10 to 15,
    // past the table's end.
    if (d.bits > 8 || d.paletteCount >= (1u << d.bits))
        return true;
    switch (d.bits) {
    case 1: return indicesInPalette<1>(d);
    case 4: return indicesInPalette<4>(d);
    default: return indicesInPalette<8>(d);
    }
}

}  // namespace

// The tree keeps room for 16 leaves even when fewer colours are asked for; palette merges them
// down to m_requested. The depth stops at 8 because a channel has no ninth bit to branch on.
ColorQuantizer::ColorQuantizer(uint32_t maxColors, uint32_t colorBits)
    : m_leafLimit(maxColors < 16 ? 16 : maxColors), m_requested(maxColors), m_depth(colorBits < 8 ? colorBits : 8)
{
}

ColorQuantizer::~ColorQuantizer()
{
    freeTree(m_root);
}

void ColorQuantizer::freeTree(Node* node)
{
    if (!node)
        return;
    for (Node* c : node->child)
        freeTree(c);
    delete node;
}

template <uint32_t BITS>
bool ColorQuantizer::addRows(const uint8_t* pixels, const uint8_t* palette, int64_t width, int64_t rows,
                             int64_t rowBytes)
{
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* row = pixels + y * rowBytes;
        for (int64_t x = 0; x < width; ++x) {
            bool ok;
            if (BITS == 24) {
                const uint8_t* p = row + x * 3;
                ok = addColor(p[2], p[1], p[0], 0);
            } else {
                const uint8_t* q = palette + 4 * indexAt<BITS>(row, x);
                ok = addColor(q[2], q[1], q[0], q[3]);
            }
            if (!ok)
                return false;
        }
    }
    return true;
}

bool ColorQuantizer::addImage(const uint8_t* dib, std::size_t size)
{
    DibLayout d;
    if (!layoutOf(dib, size, d))
        return false;
    // Rows of no pixels take no bytes: a height alone must not run a loop.
    if (d.width == 0)
        return true;
    // Checked before the first pixel counts, so a refused bitmap leaves the tree as it was.
    // Running out of memory later keeps the pixels already added.
    if (!indicesInPalette(d))
        return false;
    switch (d.bits) {
    case 1: return addRows<1>(d.pixels, d.palette, d.width, d.rows, d.rowBytes);
    case 4: return addRows<4>(d.pixels, d.palette, d.width, d.rows, d.rowBytes);
    case 8: return addRows<8>(d.pixels, d.palette, d.width, d.rows, d.rowBytes);
    default: return addRows<24>(d.pixels, d.palette, d.width, d.rows, d.rowBytes);
    }
}

bool ColorQuantizer::addColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    Node** slot = &m_root;
    for (uint32_t level = 0;; ++level) {
        if (!*slot && !growPath(slot, level, r, g, b))
            return false;
        Node* node = *slot;
        if (node->leaf) {
            node->pixelCount += 1;
            node->red += r;
            node->green += g;
            node->blue += b;
            node->alpha += a;
            break;
        }
        // For colour (200, 100, 50) the top bits 1, 0, 0 give child 4 at level 0, and the next
        // bits 1, 1, 0 give child 6 at level 1. growPath must use the same formula, or later
        // lookups miss its nodes.
        const uint32_t shift = 7 - level;
        const uint32_t index = ((r >> shift) & 1) << 2 | ((g >> shift) & 1) << 1 | ((b >> shift) & 1);
        slot = &node->child[index];
    }
    while (m_leafCount > m_leafLimit && reduce()) {
    }
    return true;
}

// Once a node is missing, so is the rest of the colour's path: all of it is
// allocated before any is linked, so that a failure leaves no inner node
// without children (it would become an empty leaf).
bool ColorQuantizer::growPath(Node** slot, uint32_t level, uint8_t r, uint8_t g, uint8_t b)
{
    Node* made[9] = {};
    // One node for each level from this one to the leaf: at most 9, the size of made, for depth 8
    // from the root.
    const uint32_t count = m_depth - level + 1;
    for (uint32_t i = 0; i < count; ++i) {
        made[i] = plat::allocationFails() ? nullptr : new (std::nothrow) Node;
        if (!made[i]) {
            for (uint32_t k = 0; k < i; ++k)
                delete made[k];
            return false;
        }
    }
    for (uint32_t i = 0; i < count; ++i, ++level) {
        Node* node = made[i];
        *slot = node;
        if (level == m_depth) {
            node->leaf = true;
            ++m_leafCount;
            break;
        }
        // Pushed at the head, so reduce folds the newest node of a level first.
        node->next = m_reducible[level];
        m_reducible[level] = node;
        const uint32_t shift = 7 - level;
        slot = &node->child[((r >> shift) & 1) << 2 | ((g >> shift) & 1) << 1 | ((b >> shift) & 1)];
    }
    return true;
}

bool ColorQuantizer::reduce()
{
    // Nodes at m_depth are leaves and in no list, so the search starts one level above and moves
    // towards the root.
    int level = int(m_depth) - 1;
    while (level >= 0 && !m_reducible[level])
        --level;
    if (level < 0)
        return false;
    Node* node = m_reducible[level];
    // Unlinked because a leaf must not be folded again.
    m_reducible[level] = node->next;
    node->next = nullptr;
    uint32_t children = 0;
    for (Node*& c : node->child) {
        if (!c)
            continue;
        // Every child is a leaf here: deeper levels have no reducible nodes left.
        node->pixelCount += c->pixelCount;
        node->red += c->red;
        node->green += c->green;
        node->blue += c->blue;
        node->alpha += c->alpha;
        freeTree(c);
        // freeTree visits the children of leaves too, so a pointer left here would be deleted
        // twice.
        c = nullptr;
        ++children;
    }
    node->leaf = true;
    // The children's leaves go and this node becomes one: 17 leaves with 3 children here become
    // 15. An only child leaves the count unchanged, which is why addColor calls reduce in a loop.
    m_leafCount = m_leafCount + 1 - children;
    return true;
}

// Matches what palette returns, so it tells how many entries the caller's array needs.
uint32_t ColorQuantizer::colorCount() const
{
    return m_requested < 16 && m_leafCount > m_requested ? m_requested : m_leafCount;
}

struct ColorQuantizer::LeafColor {
    RGBQUAD entry;
    uint64_t count;
};

void ColorQuantizer::collectLeaves(const Node* node, std::vector<LeafColor>& out)
{
    if (!node)
        return;
    if (node->leaf) {
        // Never 0: addColor counts a pixel in a new leaf at once. Each sum is at most 255 * n, so
        // the truncated average fits a byte.
        const uint64_t n = node->pixelCount;
        out.push_back({{BYTE(node->blue / n), BYTE(node->green / n), BYTE(node->red / n), BYTE(node->alpha / n)}, n});
        return;
    }
    for (const Node* c : node->child)
        collectLeaves(c, out);
}

uint32_t ColorQuantizer::palette(RGBQUAD* out) const
{
    std::vector<LeafColor> leaves;
    leaves.reserve(m_leafCount);
    collectLeaves(m_root, leaves);
    const uint64_t leafCount = leaves.size();
    if (m_requested >= 16 || m_requested >= leafCount) {
        for (uint64_t i = 0; i < leafCount; ++i)
            out[i] = leaves[i].entry;
        return uint32_t(leafCount);
    }
    // Fewer colours than the 16 leaves: consecutive runs of leaves become one
    // entry each, weighted by their pixels.
    for (uint64_t group = 0; group < m_requested; ++group) {
        // With 16 leaves and 5 colours the bounds are 0, 3, 6, 9, 12, 16. There are more leaves
        // than groups here, so no run is empty and n is not 0.
        const uint64_t from = leafCount * group / m_requested;
        const uint64_t to = leafCount * (group + 1) / m_requested;
        uint64_t n = 0, r = 0, g = 0, b = 0, a = 0;
        for (uint64_t i = from; i < to; ++i) {
            const LeafColor& leaf = leaves[i];
            n += leaf.count;
            // Leaves of 3 pixels at red 200 and 1 pixel at red 100 give 700 / 4 = 175, not 150.
            r += leaf.entry.rgbRed * leaf.count;
            g += leaf.entry.rgbGreen * leaf.count;
            b += leaf.entry.rgbBlue * leaf.count;
            a += leaf.entry.rgbReserved * leaf.count;
        }
        out[group] = {BYTE(b / n), BYTE(g / n), BYTE(r / n), BYTE(a / n)};
    }
    return m_requested;
}
