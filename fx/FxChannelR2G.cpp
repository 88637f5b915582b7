/*
 * Swaps the second and third bytes of each colour, so that 0x112233 becomes 0x221133 and the
 * lowest byte stays.
 */
#include "FxChannelR2G.h"

bool FxChannelR2G::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    fx::mapColours(area, target, source, mask, [](uint32_t c) { return (c >> 8 & 0xFFu) << 16 | (c >> 16 & 0xFFu) << 8 | (c & 0xFFu); });
    return true;
}
