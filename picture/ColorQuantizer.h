#pragma once
// ColorQuantizer: the octree that reduces a device-independent bitmap to at
// most a given number of colours; the GIF writer builds its palette with it.
//
// Each pixel descends one level per colour bit (the child index is red bit,
// green bit, blue bit of that level) down to the depth, where it joins a leaf.
// Whenever there are more leaves than the limit, the newest inner node of the
// deepest level is folded into a leaf. The palette is the average of every
// leaf, leaves taken depth first in child order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlatWinTypes.h"

class ColorQuantizer {
public:
    // colorBits above 8 (or negative, read unsigned) take 8; fewer than 16
    // colours still build 16 leaves, merged into the asked number at the end.
    ColorQuantizer(uint32_t maxColors, uint32_t colorBits);
    ColorQuantizer(const ColorQuantizer&) = delete;
    ColorQuantizer& operator=(const ColorQuantizer&) = delete;
    virtual ~ColorQuantizer();

    // Adds every pixel of a packed bitmap of `size` bytes: the
    // BITMAPINFOHEADER (little-endian, biSize bytes, at least 40), biClrUsed
    // palette entries (0: 2^bits for 1 to 8 bits; blue, green, red, reserved)
    // and uncompressed rows padded to 4 bytes, taken in stored order. 1, 4 and 8 bits add their palette entries with the
    // reserved byte as alpha, 24 bits (blue, green, red) add alpha 0.
    // False with the tree unchanged for any other bit count, a compressed or
    // inconsistent header, bits past `size` or a pixel index past the
    // palette; false also when a tree node cannot be allocated (the pixels
    // before it stay added).
    bool addImage(const uint8_t* dib, std::size_t size);

    uint32_t leafCount() const { return m_leafCount; }
    // The entries palette() writes.
    uint32_t colorCount() const;
    // Writes colorCount() entries; the reserved byte is the leaves' average
    // alpha. Returns the count written.
    uint32_t palette(RGBQUAD* out) const;

private:
    struct Node;
    struct LeafColor;

    static void freeTree(Node* node);
    static void collectLeaves(const Node* node, std::vector<LeafColor>& out);

    template <uint32_t BITS>
    bool addRows(const uint8_t* pixels, const uint8_t* palette, int64_t width, int64_t rows, int64_t rowBytes);
    // False when a node cannot be allocated.
    bool addColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    bool growPath(Node** slot, uint32_t level, uint8_t r, uint8_t g, uint8_t b);
    // False when no inner node is left to fold.
    bool reduce();

    Node* m_root = nullptr;
    uint32_t m_leafCount = 0;
    Node* m_reducible[9] = {};
    uint32_t m_leafLimit;
    uint32_t m_requested;
    uint32_t m_depth;
};
