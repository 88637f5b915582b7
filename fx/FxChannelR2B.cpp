/*
 * Swaps the lowest and third bytes of each colour, so that 0x112233 becomes 0x332211 and the
 * middle byte stays.
 */
#include "FxChannelR2B.h"

bool FxChannelR2B::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    fx::mapColours(area, target, source, mask, [](uint32_t c) { return (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu); });
    return true;
}
