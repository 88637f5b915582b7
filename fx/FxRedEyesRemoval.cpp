/*
 * Lowers red to the larger of green and blue wherever red is strictly the strongest channel, pixel
 * by pixel, so it needs no copy when source and target are the same.
 */
#include "FxRedEyesRemoval.h"

#include <algorithm>

bool FxRedEyesRemoval::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                             const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int64_t w = target.width();
    gh::forRows(area.top, area.bottom, [&](int y) {
        // Bytes blue, green, red, alpha.
        const uint8_t* in = source.pixels() + y * w * 4;
        uint8_t* out = target.pixels() + y * w * 4;
        const uint8_t* m = mask ? mask->pixels() + y * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            const uint8_t b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2];
            // Red 200 with green 60 and blue 80 becomes 80; a tie such as red 90 and green 90
            // stays as it is.
            const bool red = (!m || m[x]) && r > g && r > b;
            out[4 * x + 2] = red ? std::max(g, b) : r;
        }
    });
    return true;
}
