/*
 * Flips the 24 colour bits of the selected pixels, turning a channel of 0x20 into 0xDF.
 */
#include "FxNegative.h"

bool FxNegative::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    fx::mapColours(area, target, source, mask, [](uint32_t c) { return c ^ 0xFFFFFFu; });
    return true;
}
