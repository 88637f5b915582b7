/*
 * Copies displaced pixels from another layer's image into the target, row by row. Every pixel of
 * the area is written: where the mask is 0 or the displaced position falls outside the clone
 * image, it gets the source pixel instead.
 */
#include "FxClone.h"

#include <algorithm>

#include "Layer.h"

bool FxClone::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    GH::Layer* layer = sourceLayer;
    if (!layer)
        return false;
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // Cloning within one layer reads the unaltered copy, which the stroke
    // does not change.
    const PixMapARGB32* clone = layer->image(false);
    if (clone == &target && layer->image(true))
        clone = layer->image(true);
    const int64_t dx = offsetX, dy = offsetY;
    // The layer's size, never more than the image holds.
    const int64_t cw = clone ? std::min<int64_t>(layer->width(), clone->width()) : 0;
    const int64_t ch = clone ? std::min<int64_t>(layer->height(), clone->height()) : 0;
    const int64_t w = target.width();
    for (int y = area.top; y < area.bottom; ++y) {
        const uint32_t* in = source.argb() + y * w;
        uint32_t* out = target.argb() + y * w;
        const uint8_t* m = mask ? mask->pixels() + y * w : nullptr;
        // The 64-bit sums cannot overflow, whatever the offsets.
        const int64_t sy = y + dy;
        const uint32_t* cloneRow = sy >= 0 && sy < ch ? clone->argb() + sy * clone->width() : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            const int64_t sx = x + dx;
            // With offsetX = -10, column 4 would read column -6 and so keeps the source pixel.
            out[x] = (!m || m[x]) && cloneRow && sx >= 0 && sx < cw ? cloneRow[sx] : in[x];
        }
    }
    return true;
}
