#pragma once
// What the motion, zoom and rotation blurs share: the average of the samples
// at (x, y) = at(k) for k from k0 to k1 that lie inside the picture, the
// channel sums integer and the quotient truncated.

#include "FxCommon.h"

namespace fx {

template <class At>
uint32_t averageSamples(const PixMapARGB32& source, int k0, int k1, At at)
{
    const int w = source.width(), h = source.height();
    int64_t sum[3] = {0, 0, 0};
    int64_t count = 0;
    for (int k = k0; k <= k1; ++k) {
        int sx = 0, sy = 0;
        at(k, sx, sy);
        if (sx < 0 || sy < 0 || sx >= w || sy >= h)
            continue;
        const uint32_t p = source.argb()[int64_t(sy) * w + sx];
        sum[0] += p & 0xFF;
        sum[1] += (p >> 8) & 0xFF;
        sum[2] += (p >> 16) & 0xFF;
        ++count;
    }
    if (count == 0)
        return 0;
    return uint32_t(sum[0] / count) | uint32_t(sum[1] / count) << 8 | uint32_t(sum[2] / count) << 16;
}

// The 16.16 steps of a direction: trunc(cos theta * 65536), trunc(sin theta * 65536).
inline void fixedDirection(float theta, int32_t& c, int32_t& s)
{
    c = int32_t(std::cos(double(theta)) * 65536.0);
    s = int32_t(std::sin(double(theta)) * 65536.0);
}

// For each pixel of the area: a selected one gets value(x, y), an unselected
// one the source colour; alpha stays. Progress steps at each row.
template <class Value>
void samplePixels(const ClipRect& area, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask,
                  RowProgress& progress, Value value)
{
    const int64_t w = target.width();
    forAreaRows(area, progress, [&](int y) {
        for (int x = area.left; x < area.right; ++x) {
            const int64_t i = y * w + x;
            const uint32_t c = !mask || mask->pixels()[i] ? value(x, y) & 0xFFFFFFu : source.argb()[i] & 0xFFFFFFu;
            target.argb()[i] = (target.argb()[i] & 0xFF000000u) | c;
        }
    });
}

}  // namespace fx
