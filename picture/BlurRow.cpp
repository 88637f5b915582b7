#include "BlurRow_p.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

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

namespace {

// Sixteen doubles of a row of sums from the packed bytes: s / norm, at most
// 255, truncated, as the scalar form does it.
__attribute__((target("avx2"))) inline __m128i bytesOfSums(__m256d s0, __m256d s1, __m256d s2,
                                                           __m256d s3, __m256d norm)
{
    const __m256d top = _mm256_set1_pd(255.0);
    const __m128i a = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_div_pd(s0, norm), top));
    const __m128i b = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_div_pd(s1, norm), top));
    const __m128i c = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_div_pd(s2, norm), top));
    const __m128i d = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_div_pd(s3, norm), top));
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

__attribute__((target("avx2"))) inline __m256d bytesToDoubles(const uint8_t* p)
{
    int32_t four;
    std::memcpy(&four, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
}

// Columns of a vertical step: kVectors vectors of four.
constexpr int kVectors = kBlurRows >= 8 ? 1 : 2;
constexpr int kStep = 4 * kVectors;
using RowSums = __m256d[kBlurRows][kVectors];

// Source row p (kStep columns) into the sums a[K0 .. K1] of the output
// rows, t[-k] being its tap for row k.
template <int K0, int K1>
__attribute__((target("avx2"), always_inline)) inline void accumulateRow(RowSums& a, const uint8_t* p,
                                                                         const double* t)
{
    __m256d v[kVectors];
    for (int i = 0; i < kVectors; ++i)
        v[i] = bytesToDoubles(p + 4 * i);
    for (int k = K0; k <= K1; ++k) {
        const __m256d tap = _mm256_broadcast_sd(t - k);
        for (int i = 0; i < kVectors; ++i)
            a[k][i] = _mm256_add_pd(a[k][i], _mm256_mul_pd(tap, v[i]));
    }
}

// The first kBlurRows - 1 source rows of an interior block, from K on: row
// K meets the sums 0 .. K.
template <int K>
__attribute__((target("avx2"), always_inline)) inline void accumulateHead(RowSums& a, const uint8_t*& p,
                                                                          const double*& t, int64_t width)
{
    if constexpr (K < kBlurRows - 1) {
        accumulateRow<0, K>(a, p, t);
        p += width;
        ++t;
        accumulateHead<K + 1>(a, p, t, width);
    }
}

// The last kBlurRows - 1: row K meets the sums K .. kBlurRows - 1.
template <int K>
__attribute__((target("avx2"), always_inline)) inline void accumulateTail(RowSums& a, const uint8_t*& p,
                                                                          const double*& t, int64_t width)
{
    if constexpr (K < kBlurRows) {
        accumulateRow<K, kBlurRows - 1>(a, p, t);
        p += width;
        ++t;
        accumulateTail<K + 1>(a, p, t, width);
    }
}

}  // namespace

__attribute__((target("avx2"))) void blurRowsAvx2(const uint8_t* src, int32_t width, int32_t height, int32_t y,
                                                  const double* taps, int64_t count, double norm,
                                                  double* columns, uint8_t* const* out)
{
    constexpr int R = kBlurRows;
    const int64_t r = count / 2;
    const int64_t stride = int64_t(width) + 2 * r;
    double* column[R];
    for (int k = 0; k < R; ++k) {
        column[k] = columns + k * stride + r;  // column[k][-r .. width + r)
        std::fill(column[k] - r, column[k], 0.0);
        std::fill(column[k] + width, column[k] + width + r, 0.0);
    }

    // Vertical: source row s meets tap s - (y + k) + r of output row y + k,
    // a zero tap outside the kernel (which adds +0.0 to a sum of positive
    // terms, leaving it as it is). Every source row is widened once for
    // the four output rows, in row order, so each sum takes its terms in
    // tap order.
    const int64_t firstRow = std::max<int64_t>(0, int64_t(y) - r);
    const int64_t lastRow = std::min<int64_t>(int64_t(height) - 1, int64_t(y) + R - 1 + r);
    const double* tapOf = taps + r - y;  // tapOf[s - k]: tap of source row s for output row y + k
    // Where the kernels of all four rows lie inside the channel, the first
    // and last three source rows meet only some of them.
    const bool interior = firstRow == int64_t(y) - r && lastRow == int64_t(y) + R - 1 + r;
    int64_t x = 0;
    for (; x + kStep <= width; x += kStep) {
        RowSums a;
        for (int k = 0; k < R; ++k)
            for (int i = 0; i < kVectors; ++i)
                a[k][i] = _mm256_setzero_pd();
        const uint8_t* p = src + firstRow * int64_t(width) + x;
        const double* t = tapOf + firstRow;
        if (interior) {
            // Each row only into the sums its kernel reaches.
            accumulateHead<0>(a, p, t, width);
            for (int64_t s = firstRow + R - 1; s <= lastRow - (R - 1); ++s, p += width, ++t)
                accumulateRow<0, R - 1>(a, p, t);
            accumulateTail<1>(a, p, t, width);
        } else {
            for (int64_t s = firstRow; s <= lastRow; ++s, p += width, ++t)
                accumulateRow<0, R - 1>(a, p, t);
        }
        for (int k = 0; k < R; ++k)
            for (int i = 0; i < kVectors; ++i)
                _mm256_storeu_pd(column[k] + x + 4 * i, a[k][i]);
    }
    for (; x < width; ++x) {
        double a[R] = {};
        for (int64_t s = firstRow; s <= lastRow; ++s) {
            const double v = src[s * int64_t(width) + x];
            for (int k = 0; k < R; ++k)
                a[k] = a[k] + tapOf[s - k] * v;
        }
        for (int k = 0; k < R; ++k)
            column[k][x] = a[k];
    }

    // Horizontal: tap j meets column x - r + j, 32 or 16 columns at a time.
    const bool zero = !(norm > 0.001);
    const __m256d vnorm = _mm256_set1_pd(norm);
    for (int k = 0; k < R; ++k) {
        uint8_t* o = out[k];
        if (zero) {
            std::memset(o, 0, size_t(width));
            continue;
        }
        const double* c = column[k] - r;
        x = 0;
        // Eight chains of sums, enough to hide the additions' latency.
        for (; x + 32 <= width; x += 32) {
            __m256d s[8];
            for (__m256d& v : s)
                v = _mm256_setzero_pd();
            const double* cj = c + x;
            for (int64_t j = 0; j < count; ++j, ++cj) {
                const __m256d t = _mm256_broadcast_sd(taps + j);
                for (int v = 0; v < 8; ++v)
                    s[v] = _mm256_add_pd(s[v], _mm256_mul_pd(_mm256_loadu_pd(cj + 4 * v), t));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), bytesOfSums(s[0], s[1], s[2], s[3], vnorm));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x + 16), bytesOfSums(s[4], s[5], s[6], s[7], vnorm));
        }
        for (; x + 16 <= width; x += 16) {
            __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
            const double* cj = c + x;
            for (int64_t j = 0; j < count; ++j, ++cj) {
                const __m256d t = _mm256_broadcast_sd(taps + j);
                s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_loadu_pd(cj), t));
                s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_loadu_pd(cj + 4), t));
                s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_loadu_pd(cj + 8), t));
                s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_loadu_pd(cj + 12), t));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x),
                             bytesOfSums(s0, s1, s2, s3, vnorm));
        }
        for (; x < width; ++x) {
            double s = 0.0;
            for (int64_t j = 0; j < count; ++j)
                s = s + c[x + j] * taps[j];
            o[x] = uint8_t(std::min(s / norm, 255.0));
        }
    }
}
