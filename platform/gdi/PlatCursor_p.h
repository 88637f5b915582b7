#pragma once
// Inside the drawing layer: the icon object and the masked drawing that
// icons and image lists share. Under the table's lock.

#include <cstdint>
#include <vector>

#include "PlatGdi_p.h"

namespace plat::gdi {

// Pixels top-down, row after row. A mask byte of 1 keeps the target there.
struct Icon : Object {
    bool isIcon = true;
    bool monochrome = false;  // made from an AND and XOR mask without colour
    int32_t hotX = 0;
    int32_t hotY = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> colour;  // BGRA, XOR-ed over the masked target
    std::vector<uint8_t> mask;
};

// The icon behind a handle; the standard cursors are made on first use.
Icon* findIcon(HICON handle);

// Draws a w x h image stretched to (x, y, cx, cy): target AND mask (white
// where mask is 1), then XOR colour, each step when its flag is set.
bool drawMasked(HDC hdc, int x, int y, int cx, int cy, int32_t w, int32_t h, const std::vector<uint32_t>& colour,
                const std::vector<uint8_t>& mask, bool drawMask, bool drawColour);

// The 32-bit pixels of a bitmap, top-down (a monochrome one gives black and
// white); false for no bitmap.
bool bitmapPixels(HBITMAP bitmap, int32_t& width, int32_t& height, std::vector<uint32_t>& pixels);

}  // namespace plat::gdi
