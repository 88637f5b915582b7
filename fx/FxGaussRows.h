#pragma once
// The separable Gaussian shared by the Gaussian blur and the unsharp mask:
// the taps of gaussTaps (picture/ChannelKernels), edge rows and columns
// repeated, column sums added top to bottom and the row sum left to right,
// all in doubles, so the result is fixed to the bit.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <new>
#include <vector>

#include "ChannelKernels.h"
#include "FxCommon.h"

namespace fx {

// f = trunc(Sigma + 0.001), limited to 0..100 (the window stays inside 201
// columns); f = 0 is a single tap with too small a sum, which blurs to 0.
inline int gaussRadius(float sigma)
{
    return toInt32(double(sigma) + 0.001, 0, 100);
}

// The taps for radius f and their sum; f = 0 gives the table's first entry,
// the single tap at the left end of the bell.
inline GaussTaps gaussTapsFor(int f)
{
    if (f >= 1)
        return gaussTaps(f);
    GaussTaps one = gaussTaps(1);
    if (!one.taps.empty()) {
        one.taps.resize(1);
        one.sum = one.taps[0];
    }
    return one;
}

// dst[i] += t * src[i] for i < count, two doubles at a time: each element
// is one product and one sum as written (no contraction), so the result is
// that of the plain loop.
inline void addScaled(double* dst, const double* src, double t, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128d tt = _mm_set1_pd(t);
    for (; i + 2 <= count; i += 2)
        _mm_storeu_pd(dst + i, _mm_add_pd(_mm_loadu_pd(dst + i), _mm_mul_pd(tt, _mm_loadu_pd(src + i))));
#endif
    for (; i < count; ++i)
        dst[i] += t * src[i];
}

// Steps progress at each row and calls pixel(x, y, blurred[3]) for every pixel of the area with the
// channel sums (blue, green, red) before the division by S^2. false when the
// working memory is missing.
template <class Pixel>
bool gaussRows(const ClipRect& area, const PixMapARGB32& source, const GaussTaps& kernel, int f,
               RowProgress& progress, Pixel pixel)
{
    if (area.right <= area.left || area.bottom <= area.top)
        return true;
    if (kernel.taps.empty())
        return false;
    const int w = source.width(), h = source.height();
    const int span = area.right - area.left + 2 * f;  // columns left - f .. right - 1 + f
    const double* t = kernel.taps.data();
    const int n = 2 * f + 1;
    // The window rows as planes of doubles (blue, green, red) over the span,
    // columns clamped, in a ring of n rows: each source row is converted
    // once, and the column pass runs over contiguous doubles.
    std::vector<double> cs, row, ring;
    try {
        cs.resize(std::size_t(span) * 3);
        row.resize(std::size_t(area.right - area.left) * 3);
        ring.resize(std::size_t(span) * 3 * std::size_t(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int first = area.top - f;  // the window position of ring slot 0
    auto convert = [&](int r) {
        const uint8_t* p = source.pixels() + int64_t(std::clamp(r, 0, h - 1)) * w * 4;
        double* plane = ring.data() + std::size_t((r - first) % n) * 3 * std::size_t(span);
        for (int i = 0; i < span; ++i) {
            const uint8_t* q = p + std::clamp(area.left - f + i, 0, w - 1) * 4;
            plane[i] = double(q[0]);
            plane[span + i] = double(q[1]);
            plane[2 * span + i] = double(q[2]);
        }
    };
    for (int r = first; r < area.top + f; ++r)
        convert(r);
    double* csB = cs.data();
    double* csG = csB + span;
    double* csR = csG + span;
    for (int y = area.top; y < area.bottom; ++y) {
        progress.row(y);
        convert(y + f);
        // Column sums, rows of the window top to bottom.
        std::fill(cs.begin(), cs.end(), 0.0);
        for (int j = 0; j < n; ++j) {
            const double* plane = ring.data() + std::size_t((y - f + j - first) % n) * 3 * std::size_t(span);
            const double tj = t[j];
            addScaled(csB, plane, tj, 3 * span);
        }
        // Row sums, columns of the window left to right.
        const int cnt = area.right - area.left;
        double* rB = row.data();
        double* rG = rB + cnt;
        double* rR = rG + cnt;
        std::fill(row.begin(), row.end(), 0.0);
        for (int i = 0; i < n; ++i) {
            addScaled(rB, csB + i, t[i], cnt);
            addScaled(rG, csG + i, t[i], cnt);
            addScaled(rR, csR + i, t[i], cnt);
        }
        for (int x = 0; x < cnt; ++x) {
            const double b[3] = {rB[x], rG[x], rR[x]};
            pixel(area.left + x, y, b);
        }
    }
    return true;
}

}  // namespace fx
