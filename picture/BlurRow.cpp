#include "BlurRow_p.h"

#include <algorithm>

namespace {

// Columns handled at once: their sums stay in the first-level cache while
// every tap passes over them.
constexpr int64_t kChunk = 256;

// Written once and compiled for each instruction set: the compiler turns
// the loops over x into vectors, each lane one column's own chain of
// additions, so the lanes' width changes nothing in any sum. Terms of rows
// or columns outside the channel are left out or come from zero padding;
// both give the same doubles, since every term is a product of a positive
// tap and a byte, never -0.0, and s + 0.0 is s.
__attribute__((always_inline)) inline void blurRowBody(const uint8_t* src, int32_t width, int32_t height, int32_t y,
                                                       const double* taps, int64_t count, double norm,
                                                       double* columns, uint8_t* out)
{
    const int64_t r = count / 2;
    double* column = columns + r;  // column[-r .. width + r)
    std::fill(columns, column, 0.0);
    std::fill(column + width, column + width + r, 0.0);

    // Vertical: tap i meets row y - r + i; the rows inside the channel.
    const int64_t firstTap = std::max<int64_t>(0, r - y);
    const int64_t lastTap = std::min<int64_t>(count - 1, r - y + height - 1);
    for (int64_t x0 = 0; x0 < width; x0 += kChunk) {
        const int64_t n = std::min<int64_t>(kChunk, width - x0);
        double* __restrict c = column + x0;
        auto rowAt = [&](int64_t i) { return src + (y - r + i) * int64_t(width) + x0; };
        int64_t i = firstTap;
        {
            const uint8_t* __restrict p = rowAt(i);
            const double t = taps[i];
            for (int64_t x = 0; x < n; ++x)
                c[x] = t * p[x];
        }
        for (++i; i + 4 <= lastTap + 1; i += 4) {
            const uint8_t* __restrict p0 = rowAt(i);
            const uint8_t* __restrict p1 = rowAt(i + 1);
            const uint8_t* __restrict p2 = rowAt(i + 2);
            const uint8_t* __restrict p3 = rowAt(i + 3);
            const double t0 = taps[i], t1 = taps[i + 1], t2 = taps[i + 2], t3 = taps[i + 3];
            for (int64_t x = 0; x < n; ++x)
                c[x] = (((c[x] + t0 * p0[x]) + t1 * p1[x]) + t2 * p2[x]) + t3 * p3[x];
        }
        for (; i <= lastTap; ++i) {
            const uint8_t* __restrict p = rowAt(i);
            const double t = taps[i];
            for (int64_t x = 0; x < n; ++x)
                c[x] = c[x] + t * p[x];
        }
    }

    // Horizontal: tap j meets column x - r + j.
    const bool zero = !(norm > 0.001);
    for (int64_t x0 = 0; x0 < width; x0 += kChunk) {
        const int64_t n = std::min<int64_t>(kChunk, width - x0);
        const double* __restrict c = column + x0 - r;
        double s[kChunk];
        {
            const double t = taps[0];
            for (int64_t x = 0; x < n; ++x)
                s[x] = c[x] * t;
        }
        int64_t j = 1;
        for (; j + 4 <= count; j += 4) {
            const double t0 = taps[j], t1 = taps[j + 1], t2 = taps[j + 2], t3 = taps[j + 3];
            const double* __restrict c0 = c + j;
            for (int64_t x = 0; x < n; ++x)
                s[x] = (((s[x] + c0[x] * t0) + c0[x + 1] * t1) + c0[x + 2] * t2) + c0[x + 3] * t3;
        }
        for (; j < count; ++j) {
            const double t = taps[j];
            const double* __restrict c0 = c + j;
            for (int64_t x = 0; x < n; ++x)
                s[x] = s[x] + c0[x] * t;
        }
        uint8_t* o = out + x0;
        for (int64_t x = 0; x < n; ++x)
            o[x] = zero ? 0 : uint8_t(std::min(s[x] / norm, 255.0));
    }
}

}  // namespace

void blurRowBaseline(const uint8_t* src, int32_t width, int32_t height, int32_t y, const double* taps, int64_t count,
                     double norm, double* columns, uint8_t* out)
{
    blurRowBody(src, width, height, y, taps, count, norm, columns, out);
}

__attribute__((target("avx2"))) void blurRowAvx2(const uint8_t* src, int32_t width, int32_t height, int32_t y,
                                                 const double* taps, int64_t count, double norm, double* columns,
                                                 uint8_t* out)
{
    blurRowBody(src, width, height, y, taps, count, norm, columns, out);
}

bool blurRowHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

namespace {

using BlurRowFn = void (*)(const uint8_t*, int32_t, int32_t, int32_t, const double*, int64_t, double, double*,
                           uint8_t*);

BlurRowFn chooseBlurRow()
{
    return blurRowHasAvx2() ? blurRowAvx2 : blurRowBaseline;
}

}  // namespace

void blurRowVector(const uint8_t* src, int32_t width, int32_t height, int32_t y, const double* taps, int64_t count,
                   double norm, double* columns, uint8_t* out)
{
    static const BlurRowFn row = chooseBlurRow();
    row(src, width, height, y, taps, count, norm, columns, out);
}
