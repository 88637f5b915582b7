#pragma once
// The lookup tables and the row loop of the table-driven colour effects.

#include <cmath>
#include <cstdint>

#include "FxCommon.h"

namespace fx {

// A 16.16 ramp: table[first..last] runs from `from` toward `to`, the step
// ((to - from + 1) * 65536) / (last - first) truncated toward zero. Nothing
// happens when first equals last. Callers keep |to - from| within 0..256 and
// the indices inside the table.
inline void fillRamp(int32_t* table, int first, int last, int32_t from, int32_t to)
{
    if (first == last)
        return;
    const int32_t step = ((to - from + 1) * 65536) / (last - first);
    int32_t acc = from * 65536;
    for (int k = first; k <= last; ++k) {
        table[k] = acc >> 16;
        acc += step;
    }
}

// Entry i = trunc(pow(i * (1/255), 1/g) * 255): the base taken in single
// precision, which makes gamma 1.0 the identity, the power in double. An
// entry is clamped to 0..255 (a gamma <= 0 or NaN gives infinities and NaN).
inline void fillGammaTable(int32_t* table, float gamma)
{
    const double exponent = 1.0 / double(gamma);
    for (int i = 0; i < 256; ++i) {
        const float base = float(i) * (1.0f / 255.0f);
        table[i] = toInt32(std::pow(double(base), exponent) * 255.0, 0, 255);
    }
}

// mapColours row by row with the library's progress rule.
template <class Colour>
bool mapColoursWithProgress(GH::Effect& effect, const ClipRect& area, PixMapARGB32& target,
                            const PixMapARGB32& source, const PixChannel* mask, Colour colour)
{
    RowProgress progress(effect, area);
    return forAreaRows(area, progress, [&](int y) { mapColourRow(area, y, target, source, mask, colour); });
}

// Applies a per-channel byte table (blue, green, red) to a 0x00RRGGBB colour.
inline uint32_t mapBytes(const uint8_t* blue, const uint8_t* green, const uint8_t* red, uint32_t c)
{
    return uint32_t(blue[c & 0xFF]) | uint32_t(green[(c >> 8) & 0xFF]) << 8 | uint32_t(red[(c >> 16) & 0xFF]) << 16;
}

inline int32_t clampInt(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace fx
