#include "BlockRenderers.h"

#include <algorithm>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Config.h"
#include "DisplayGamma.h"
#include "FxNegative.h"
#include "Layer.h"
#include "OverlayObject.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "PictureView.h"
#include "PixMapARGB32.h"
#include "Selection.h"
#include "ViewEffect.h"

namespace GH {
namespace {

constexpr int kMaxBlock = 256;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kCheckerGrey = 0xFFD0D0D0u;  // red, green and blue 208

uint32_t* blockRow(const RenderBlock& b, int shift, int row)
{
    return b.blockBuffer->argb() + (int64_t(row) << shift);
}

// Cells of 2^cellShift view pixels anchored on the picture's top-left corner,
// grey first, so they scroll with the picture at every zoom.
void drawCheckerboard(const RenderBlock& b, int shift, int cellShift)
{
    const GRect& pp = b.picturePart;
    for (int i = pp.top; i < pp.bottom; ++i) {
        uint32_t* row = blockRow(b, shift, i);
        const int64_t dy = int64_t(b.blockPos.y) + i - b.pictureRect.top;
        for (int j = pp.left; j < pp.right; ++j) {
            const int64_t dx = int64_t(b.blockPos.x) + j - b.pictureRect.left;
            row[j] = ((dx ^ dy) >> cellShift & 1) ? kWhite : kCheckerGrey;
        }
    }
}

// The checkerboard value of the pixels of a block row, from a column on.
struct CheckerRow {
    int64_t dx0 = 0;  // the first column's distance from the picture's left edge
    int64_t dy = 0;
    int shift = 3;
    uint32_t at(int k) const { return ((dx0 + k) ^ dy) >> shift & 1 ? kWhite : kCheckerGrey; }
};

CheckerRow checkerRow(const RenderBlock& b, int cellShift, int row, int column)
{
    return CheckerRow{int64_t(b.blockPos.x) + column - b.pictureRect.left,
                      int64_t(b.blockPos.y) + row - b.pictureRect.top, cellShift};
}

#if defined(__x86_64__)
bool cpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Eight flags of drawn from k on as 32-bit lanes, all ones where a flag is 0.
__attribute__((target("avx2"))) inline __m256i notDrawnAvx2(const uint8_t* drawn, int k)
{
    return _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(drawn + k))),
                              _mm256_setzero_si256());
}

// From k on, eight pixels at a time while all are opaque (and drawn, with
// flags): their colours copied. Answers where it stopped.
__attribute__((target("avx2"))) int copyOpaqueAvx2(uint32_t* dst, const uint32_t* up, const uint8_t* drawn, int k,
                                                   int n)
{
    const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    for (; k + 8 <= n; k += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + k));
        __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(v, alpha), alpha);
        if (drawn)
            opaque = _mm256_andnot_si256(notDrawnAvx2(drawn, k), opaque);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(opaque)) != 0xFF)
            break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), _mm256_andnot_si256(alpha, v));
    }
    return k;
}

// From k on, the end of the run of pixels that mix (alpha not 0, or with
// flags drawn, and not 255 when opaque ones are copied), eight at a time;
// the last few are left to the caller.
__attribute__((target("avx2"))) int mixingRunEndAvx2(const uint32_t* up, const uint8_t* drawn, int k, int n,
                                                     bool copyOpaque)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = copyOpaque ? _mm256_set1_epi32(255) : _mm256_set1_epi32(-1);
    for (; k + 8 <= n; k += 8) {
        const __m256i a = _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + k)), 24);
        const __m256i skipped = drawn ? notDrawnAvx2(drawn, k) : _mm256_cmpeq_epi32(a, zero);
        const __m256i stops = _mm256_or_si256(skipped, _mm256_cmpeq_epi32(a, opaque));
        if (const int m = _mm256_movemask_ps(_mm256_castsi256_ps(stops)))
            return k + __builtin_ctz(unsigned(m));
    }
    return k;
}
#endif

// Lays n layer pixels up[k] over dst[k] in runs: without flags those whose
// alpha is not 0 (a fully transparent pixel costs no blend), with flags
// those whose flag is set (the box filter's averages, which mix even when
// their alpha came out 0). An opaque pixel of a
// Normal layer without transparency is the layer's colour whatever lies
// below, as mixColors gives it, and is copied. With a checker the row has no
// checkerboard yet (the background is the first layer): every pixel that is
// not copied gets it first.
void layRun(uint32_t* dst, const uint32_t* up, const uint8_t* drawn, int n, MixOp op, int transparency,
            const CheckerRow* checker)
{
    const bool copyOpaque = op == mixop::Normal && transparency <= 0;
    auto isDrawn = [&](int k) { return !drawn || drawn[k]; };
    auto copies = [&](int k) { return copyOpaque && (up[k] >> 24) == 255; };
    auto mixes = [&](int k) { return (drawn ? drawn[k] != 0 : (up[k] >> 24) != 0) && !copies(k); };
    int k = 0;
#if defined(__x86_64__)
    static const bool avx2 = cpuHasAvx2();
    const bool vectorScan = avx2;
#else
    const bool vectorScan = false;
#endif
    if (vectorScan && copyOpaque)
        k = copyOpaqueAvx2(dst, up, drawn, k, n);
    else if (copyOpaque && !drawn) {
        // Runs of opaque pixels (all of an opaque background) without a
        // branch per pixel.
        while (k + 8 <= n) {
            uint32_t all = 0xFFFFFFFFu;
            for (int m = 0; m < 8; ++m)
                all &= up[k + m];
            if (all >> 24 != 255)
                break;
            for (int m = 0; m < 8; ++m)
                dst[k + m] = up[k + m] & 0xFFFFFFu;
            k += 8;
        }
    }
    while (k < n) {
        const int start = k;
        if (vectorScan && !checker)
            k = mixingRunEndAvx2(up, drawn, k, n, copyOpaque);
        while (k < n && mixes(k)) {
            if (checker)
                dst[k] = checker->at(k);
            ++k;
        }
        if (k > start)
            mixColorsPixels(dst + start, dst + start, up + start, k - start, op, transparency);
        if (vectorScan && copyOpaque)
            k = copyOpaqueAvx2(dst, up, drawn, k, n);
        while (k < n && !mixes(k)) {
            if (isDrawn(k) && copies(k))
                dst[k] = up[k] & 0xFFFFFFu;
            else if (checker)
                dst[k] = checker->at(k);
            ++k;
        }
    }
}

// Asks for the cache lines of a source row's columns from..to ahead of
// their use: a block reads its rows in pieces far apart, which the
// hardware's stream detection picks up late.
inline void prefetchRow(const uint32_t* src, int64_t lw, int64_t lh, int64_t row, int64_t from, int64_t to)
{
#if defined(__SSE2__)
    if (row < 0 || row >= lh)
        return;
    const char* p = reinterpret_cast<const char*>(src + row * lw + from);
    const char* end = reinterpret_cast<const char*>(src + row * lw + to);
    for (; p <= end; p += 64)
        _mm_prefetch(p, _MM_HINT_T0);
#else
    (void)src, (void)lw, (void)lh, (void)row, (void)from, (void)to;
#endif
}

// Zoom 1 or more: the nearest picture pixel. The background is clamped into
// its image; an object's rows and columns outside it are skipped. At zoom 1
// the source columns of a row are consecutive and are read in place.
void drawLayerNearest(const RenderBlock& b, int shift, const Layer& layer, bool background, int lazyChecker)
{
    const GRect L = layer.rect();
    const int64_t lw = int64_t(L.right) - L.left, lh = int64_t(L.bottom) - L.top;
    const uint32_t* src = layer.image()->argb();
    const GRect& pp = b.picturePart;
    int32_t cols[kMaxBlock];
    int first = pp.right, last = pp.left;  // the columns inside the layer
    for (int j = pp.left; j < pp.right; ++j) {
        int64_t col = ((b.sourceX0 + int64_t(j - pp.left) * b.step) >> 16) - L.left;
        if (background)
            col = std::clamp<int64_t>(col, 0, lw - 1);
        if (col < 0 || col >= lw)
            continue;
        cols[j] = int32_t(col);
        first = std::min(first, j);
        last = std::max(last, j + 1);
    }
    if (first >= last)
        return;
    const int n = last - first;
    const bool consecutive = cols[last - 1] - cols[first] == n - 1;
    uint32_t upper[kMaxBlock];
    // Rows a few ahead at zoom 1, where each is read once; the first of
    // them before the walk.
    const int ahead = b.step < 65536 ? 1 : 4;
    const int64_t firstRow = (b.sourceY0 >> 16) - L.top;
    for (int d = 0; d < ahead; ++d)
        prefetchRow(src, lw, lh, firstRow + d, cols[first], cols[last - 1]);
    for (int i = pp.top; i < pp.bottom; ++i) {
        int64_t r = ((b.sourceY0 + int64_t(i - pp.top) * b.step) >> 16) - L.top;
        if (background)
            r = std::clamp<int64_t>(r, 0, lh - 1);
        if (r < 0 || r >= lh)
            continue;
        const uint32_t* srow = src + r * lw;
        const uint32_t* up = srow + cols[first];
        prefetchRow(src, lw, lh, r + ahead, cols[first], cols[last - 1]);
        if (!consecutive) {
            for (int j = first; j < last; ++j)
                upper[j - first] = srow[cols[j]];
            up = upper;
        }
        const CheckerRow checker = checkerRow(b, lazyChecker, i, first);
        layRun(blockRow(b, shift, i) + first, up, nullptr, n, layer.mixOp(), layer.transparency(),
               lazyChecker >= 0 ? &checker : nullptr);
    }
}

// One axis of the box filter: the first source index, the count beyond it
// and the weights in 1/256 of at most six source pixels.
struct BoxSpan {
    int32_t first = 0;
    int32_t count = 0;  // 0: the view pixel is not drawn
    uint32_t weight[6] = {};
    uint32_t weightSum = 0;
    double inverseSum = 0;
#if defined(__SSE2__)
    // The weights of source pixels 2m and 2m + 1 as 16-bit lanes, repeated.
    __m128i pairs[3];
#endif
};

BoxSpan boxSpan(int64_t f, int64_t step, int64_t length)
{
    BoxSpan s;
    const int64_t x0 = std::max<int64_t>(f >> 16, 0);
    int64_t x1 = std::min<int64_t>((f + step) >> 16, length - 1);
    x1 = std::min(x1, x0 + 5);
    if (x1 <= x0)
        return s;
    s.first = int32_t(x0);
    s.count = int32_t(x1 - x0);
    s.weight[0] = uint32_t(65536 - (f & 0xFFFF)) >> 8;
    for (int k = 1; k < s.count; ++k)
        s.weight[k] = 256;
    s.weight[s.count] = uint32_t((f + step) & 0xFFFF) >> 8;
    for (int k = 0; k <= s.count; ++k)
        s.weightSum += s.weight[k];
    s.inverseSum = s.weightSum ? 1.0 / s.weightSum : 0.0;
#if defined(__SSE2__)
    for (int m = 0; m < 3; ++m)
        s.pairs[m] = _mm_set1_epi32(int(s.weight[2 * m] | s.weight[2 * m + 1] << 16));
#endif
    return s;
}

// sum / d, truncated, for sums below 2^31: the product with the reciprocal
// is off by at most one, which the exact check below puts right.
inline uint32_t divide(uint64_t sum, uint32_t d, double inverse)
{
    // Signed conversions: the unsigned 64-bit ones take a detour per value.
    const int64_t s = int64_t(sum);
    int64_t q = int64_t(double(s) * inverse);
    if (q * d > s)
        --q;
    else if ((q + 1) * d <= s)
        ++q;
    return uint32_t(q);
}

// The four channel sums over the footprint: sum over rows r and columns k
// of wy[r] * wx[k] * channel, each below 36 * 65536 * 255.
struct ChannelSums {
    uint64_t b, g, r, a;
};

inline ChannelSums boxSums(const uint32_t* const* rows, const BoxSpan& cx, const BoxSpan& ry)
{
#if defined(__SSE2__)
    // Each row's weighted sums (below 6 * 256 * 255) in 32-bit lanes b, g,
    // r, a from 16-bit products of pixel pairs, then times the row weight in
    // 64-bit lanes.
    const __m128i zero = _mm_setzero_si128();
    __m128i even = zero, odd = zero;
    for (int r = 0; r <= ry.count; ++r) {
        const uint32_t* p = rows[r] + cx.first;
        __m128i h = zero;
        int k = 0;
        for (; k + 1 <= cx.count; k += 2) {
            const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k)), zero);
            const __m128i paired = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
            h = _mm_add_epi32(h, _mm_madd_epi16(paired, cx.pairs[k >> 1]));
        }
        if (k == cx.count) {
            const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p[k])), zero), zero);
            h = _mm_add_epi32(h, _mm_madd_epi16(v, _mm_set1_epi32(int(cx.weight[k]))));
        }
        const __m128i w = _mm_set1_epi32(int(ry.weight[r]));
        even = _mm_add_epi64(even, _mm_mul_epu32(h, w));
        odd = _mm_add_epi64(odd, _mm_mul_epu32(_mm_srli_epi64(h, 32), w));
    }
    return ChannelSums{uint64_t(_mm_cvtsi128_si64(even)), uint64_t(_mm_cvtsi128_si64(odd)),
                       uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(even, even))),
                       uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(odd, odd)))};
#else
    ChannelSums s{0, 0, 0, 0};
    for (int r = 0; r <= ry.count; ++r) {
        const uint32_t* p = rows[r] + cx.first;
        for (int k = 0; k <= cx.count; ++k) {
            const uint64_t w = ry.weight[r] * cx.weight[k];
            const uint32_t v = p[k];
            s.b += w * (v & 0xFF);
            s.g += w * (v >> 8 & 0xFF);
            s.r += w * (v >> 16 & 0xFF);
            s.a += w * (v >> 24);
        }
    }
    return s;
#endif
}

#if defined(__x86_64__)
// One view pixel of the box filter with 256-bit lanes, two footprint rows
// at a time: the same sums as boxSums (32 bits hold them, below 2^31) and
// the same checked quotients. False when the alpha sum is 0.
__attribute__((target("avx2"))) bool boxPixelAvx2(const uint32_t* const* rows, const BoxSpan& cx, const BoxSpan& ry,
                                                  uint32_t& out)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i acc = zero;
    for (int r = 0; r <= ry.count; r += 2) {
        const bool two = r + 1 <= ry.count;
        const uint32_t* p0 = rows[r] + cx.first;
        const uint32_t* p1 = (two ? rows[r + 1] : rows[r]) + cx.first;
        __m256i h = zero;
        int k = 0;
        for (; k + 1 <= cx.count; k += 2) {
            const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + k)),
                                                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + k)));
            const __m256i v = _mm256_cvtepu8_epi16(both);
            const __m256i paired = _mm256_unpacklo_epi16(v, _mm256_srli_si256(v, 8));
            h = _mm256_add_epi32(h, _mm256_madd_epi16(paired, _mm256_broadcastsi128_si256(cx.pairs[k >> 1])));
        }
        if (k == cx.count) {
            const __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p0[k])), _mm_cvtsi32_si128(int(p1[k])));
            h = _mm256_add_epi32(h, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(both),
                                                       _mm256_set1_epi32(int(cx.weight[k]))));
        }
        const int w0 = int(ry.weight[r]), w1 = two ? int(ry.weight[r + 1]) : 0;
        acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(h, _mm256_setr_epi32(w0, w0, w0, w0, w1, w1, w1, w1)));
    }
    const __m128i sums = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    if (_mm_extract_epi32(sums, 3) == 0)
        return false;
    const __m128i d = _mm_set1_epi32(int(cx.weightSum * ry.weightSum));
    const __m128i one = _mm_set1_epi32(1);
    __m128i q = _mm256_cvttpd_epi32(
        _mm256_mul_pd(_mm256_cvtepi32_pd(sums), _mm256_set1_pd(cx.inverseSum * ry.inverseSum)));
    q = _mm_add_epi32(q, _mm_cmpgt_epi32(_mm_mullo_epi32(q, d), sums));
    q = _mm_sub_epi32(q, _mm_cmpgt_epi32(_mm_add_epi32(sums, one), _mm_mullo_epi32(_mm_add_epi32(q, one), d)));
    out = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), q)));
    return true;
}
#endif

#if defined(__x86_64__)
// The widest run of source columns a block's row is filtered over through
// column sums: six a view column at most while the footprints touch
// (down to a zoom of 1/6); at smaller zooms they lie apart and each view
// pixel reads its own.
constexpr int kMaxColumnSpan = 6 * kMaxBlock;

// The column weights of a block's view pixels two at a time, laid out for
// 256-bit lanes: pixel 2m in the low half, 2m + 1 in the high one, each
// weight repeated for the four channels. A pixel that is not drawn, the
// missing one past an odd count included, has every weight 0 and reads
// the first column sum.
struct BoxColumnPairs {
    alignas(32) int32_t weight[kMaxBlock / 2][6][8];
    alignas(32) int32_t weightSum[kMaxBlock / 2][8];
    alignas(32) float inverseSum[kMaxBlock / 2][8];
    int32_t at[kMaxBlock / 2][2];  // the first column sum read, from `from` on
    int32_t taps[kMaxBlock / 2];   // the weights of the wider footprint
};

void pairColumns(const BoxSpan* cols, int n, int64_t from, BoxColumnPairs& pairs)
{
    std::fill_n(pairs.taps, kMaxBlock / 2, 0);
    for (int k = 0; k < 2 * ((n + 1) / 2); ++k) {
        const int m = k / 2, half = 4 * (k % 2);
        const BoxSpan* cx = k < n && cols[k].count > 0 ? &cols[k] : nullptr;
        for (int t = 0; t < 6; ++t)
            std::fill_n(pairs.weight[m][t] + half, 4, cx ? int32_t(cx->weight[t]) : 0);
        std::fill_n(pairs.weightSum[m] + half, 4, cx ? int32_t(cx->weightSum) : 0);
        std::fill_n(pairs.inverseSum[m] + half, 4, cx ? float(cx->inverseSum) : 0.0f);
        pairs.at[m][k % 2] = cx ? int32_t(cx->first - from) : 0;
        if (cx)
            pairs.taps[m] = std::max(pairs.taps[m], cx->count + 1);
    }
}

// The rows the next view row reads beyond these are asked for along the
// way, a cache line of each every sixteen columns: a block's source rows
// are first read in pieces of a few kilobytes far apart, which the
// hardware's stream detection picks up late, and so they arrive while
// this row is filtered.
struct RowsAhead {
    const uint32_t* row[6];
    int count = 0;
};

// The row sums of source columns x to x + 3 from Pairs pairs of rows.
template <int Pairs>
__attribute__((target("avx2"), always_inline)) inline void rowSums4Avx2(const uint32_t* const* pa,
                                                                       const uint32_t* const* pb, const __m256i* w,
                                                                       int x, uint32_t* v)
{
    // Pixels x and x + 2 in lo, x + 1 and x + 3 in hi.
    __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
    for (int m = 0; m < Pairs; ++m) {
        const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa[m] + x)));
        const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb[m] + x)));
        lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, c), w[m]));
        hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, c), w[m]));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + 4 * x), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + 4 * x + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
}

// The row sums of the columns in fours, a cache line of each row ahead
// asked for every sixteen; answers the columns done.
template <int Pairs>
__attribute__((target("avx2"))) int rowSumsAvx2(const uint32_t* const* pa, const uint32_t* const* pb,
                                                const __m256i* w, int span, const RowsAhead& ahead, int64_t from,
                                                uint32_t* v)
{
    int x = 0;
    for (; x + 16 <= span; x += 16) {
        for (int r = 0; r < ahead.count; ++r)
            _mm_prefetch(reinterpret_cast<const char*>(ahead.row[r] + from + x), _MM_HINT_T0);
        for (int u = 0; u < 16; u += 4)
            rowSums4Avx2<Pairs>(pa, pb, w, x + u, v);
    }
    for (; x + 4 <= span; x += 4)
        rowSums4Avx2<Pairs>(pa, pb, w, x, v);
    return x;
}

// One view row of the box filter in two passes with the same sums: first
// the row weights over every source column from `from` on (span of them),
// v[4 x + channel] = sum over r of wy[r] * channel of rows[r][from + x],
// then each view pixel's column weights over those, sum over k of wx[k] *
// v[first + k], two view pixels at a time. Every partial sum is one of the
// footprint's own, so the totals stay below 36 * 65536 * 255 and are the
// per-pixel ones exactly; each source pixel is read once a row instead of
// once a view pixel that covers it. v holds six zero sums past the span,
// which the zero weights of the shorter footprints read. upper and drawn as
// drawLayerBox keeps them.
__attribute__((target("avx2"))) void boxRowAvx2(const uint32_t* const* rows, const BoxSpan& ry,
                                                const BoxColumnPairs& cols, int n, int64_t from, int span,
                                                const RowsAhead& ahead, uint32_t* v, uint32_t* upper,
                                                uint8_t* drawn)
{
    const int pairs = (ry.count + 2) / 2;
    const uint32_t* pa[3];
    const uint32_t* pb[3];
    __m256i w[3];
    for (int m = 0; m < pairs; ++m) {
        pa[m] = rows[2 * m] + from;
        // Past the last row the pair's second weight is 0.
        pb[m] = (2 * m + 1 <= ry.count ? rows[2 * m + 1] : rows[2 * m]) + from;
        w[m] = _mm256_broadcastsi128_si256(ry.pairs[m]);
    }
    int x = pairs == 1   ? rowSumsAvx2<1>(pa, pb, w, span, ahead, from, v)
            : pairs == 2 ? rowSumsAvx2<2>(pa, pb, w, span, ahead, from, v)
                         : rowSumsAvx2<3>(pa, pb, w, span, ahead, from, v);
    for (; x < span; ++x) {
        __m128i sum = _mm_setzero_si128();
        for (int r = 0; r <= ry.count; ++r)
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(rows[r][from + x]))),
                                                     _mm_set1_epi32(int(ry.weight[r]))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + 4 * x), sum);
    }

    // The checked quotients of boxPixelAvx2, in single precision: its error
    // stays far below one, which the checks put right.
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i rowSum = _mm256_set1_epi32(int(ry.weightSum));
    const __m256 rowInverse = _mm256_set1_ps(float(ry.inverseSum));
    for (int k = 0; k < n; k += 2) {
        const int m = k / 2;
        const uint32_t* p0 = v + 4 * cols.at[m][0];
        const uint32_t* p1 = v + 4 * cols.at[m][1];
        __m256i sums = _mm256_setzero_si256();
        for (int t = 0; t < cols.taps[m]; ++t)
            sums = _mm256_add_epi32(
                sums, _mm256_mullo_epi32(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p1 + 4 * t),
                                                             reinterpret_cast<const __m128i*>(p0 + 4 * t)),
                                         _mm256_load_si256(reinterpret_cast<const __m256i*>(cols.weight[m][t]))));
        const int zero = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(sums, _mm256_setzero_si256())));
        const __m256i d =
            _mm256_mullo_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(cols.weightSum[m])), rowSum);
        const __m256 inverse = _mm256_mul_ps(_mm256_load_ps(cols.inverseSum[m]), rowInverse);
        __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sums), inverse));
        q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_mullo_epi32(q, d), sums));
        q = _mm256_sub_epi32(
            q, _mm256_cmpgt_epi32(_mm256_add_epi32(sums, one), _mm256_mullo_epi32(_mm256_add_epi32(q, one), d)));
        const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(q, q), q);
        // Past an odd count the arrays have room for the missing pixel.
        upper[k] = uint32_t(_mm256_extract_epi32(packed, 0));
        upper[k + 1] = uint32_t(_mm256_extract_epi32(packed, 4));
        drawn[k] = (zero & 0x08) == 0;
        drawn[k + 1] = (zero & 0x80) == 0;
    }
}
#endif

// Zoom below 1: the integer box filter over the view pixel's footprint.
// Colours are not weighted by alpha; a zero alpha sum leaves the pixel.
void drawLayerBox(const RenderBlock& b, int shift, const Layer& layer, int lazyChecker)
{
    const GRect L = layer.rect();
    const int64_t lw = int64_t(L.right) - L.left, lh = int64_t(L.bottom) - L.top;
    const uint32_t* src = layer.image()->argb();
    const GRect& pp = b.picturePart;
    BoxSpan cols[kMaxBlock];
    int64_t readFrom = lw, readTo = -1;  // the source columns the block reads
    for (int j = pp.left; j < pp.right; ++j) {
        cols[j] = boxSpan(b.sourceX0 + int64_t(j - pp.left) * b.step - int64_t(L.left) * 65536, b.step, lw);
        if (cols[j].count > 0) {
            readFrom = std::min<int64_t>(readFrom, cols[j].first);
            readTo = std::max<int64_t>(readTo, cols[j].first + cols[j].count);
        }
    }
    uint32_t upper[kMaxBlock];
    uint8_t drawn[kMaxBlock];
    const int n = pp.right - pp.left;
#if defined(__x86_64__)
    static const bool avx2 = cpuHasAvx2();
    const int64_t span = readTo - readFrom + 1;
    const bool columnSums = avx2 && span > 0 && span <= kMaxColumnSpan;
    alignas(32) uint32_t columnSum[4 * (kMaxColumnSpan + 6)];
    BoxColumnPairs pairs;
    if (columnSums) {
        pairColumns(cols + pp.left, n, readFrom, pairs);
        std::fill_n(columnSum + 4 * span, 4 * 6, 0u);
    }
#endif
    for (int i = pp.top; i < pp.bottom; ++i) {
        const BoxSpan ry = boxSpan(b.sourceY0 + int64_t(i - pp.top) * b.step - int64_t(L.top) * 65536, b.step, lh);
        const CheckerRow checker = checkerRow(b, lazyChecker, i, pp.left);
        uint32_t* row = blockRow(b, shift, i) + pp.left;
        if (ry.count == 0) {
            if (lazyChecker >= 0)
                for (int k = 0; k < n; ++k)
                    row[k] = checker.at(k);
            continue;
        }
        const uint32_t* rows[6];
        for (int r = 0; r <= ry.count; ++r)
            rows[r] = src + (ry.first + r) * lw;
#if defined(__x86_64__)
        if (columnSums) {
            RowsAhead ahead;
            if (i + 1 < pp.bottom) {
                const int64_t f = b.sourceY0 + int64_t(i + 1 - pp.top) * b.step - int64_t(L.top) * 65536;
                const int64_t last = std::min<int64_t>((f + b.step) >> 16, lh - 1);
                for (int64_t r = int64_t(ry.first) + ry.count + 1; r <= last && ahead.count < 6; ++r)
                    ahead.row[ahead.count++] = src + r * lw;
            }
            boxRowAvx2(rows, ry, pairs, n, readFrom, int(span), ahead, columnSum, upper, drawn);
            layRun(row, upper, drawn, n, layer.mixOp(), layer.transparency(), lazyChecker >= 0 ? &checker : nullptr);
            continue;
        }
#endif
        for (int j = pp.left; j < pp.right; ++j) {
            const BoxSpan& cx = cols[j];
            const int k = j - pp.left;
            drawn[k] = 0;
            if (cx.count == 0)
                continue;
#if defined(__x86_64__)
            if (avx2) {
                if (boxPixelAvx2(rows, cx, ry, upper[k]))
                    drawn[k] = 1;
                continue;
            }
#endif
            const ChannelSums s = boxSums(rows, cx, ry);
            if (s.a == 0)
                continue;
            const uint32_t d = cx.weightSum * ry.weightSum;
            const double inverse = cx.inverseSum * ry.inverseSum;
            upper[k] = divide(s.a, d, inverse) << 24 | divide(s.r, d, inverse) << 16 |
                       divide(s.g, d, inverse) << 8 | divide(s.b, d, inverse);
            drawn[k] = 1;
        }
        layRun(row, upper, drawn, n, layer.mixOp(), layer.transparency(), lazyChecker >= 0 ? &checker : nullptr);
    }
}

// False when the layer's rectangle misses the block's source rectangle.
bool drawLayer(const RenderBlock& b, int shift, const Layer& layer, bool background, int lazyChecker = -1)
{
    const GRect L = layer.rect();
    if (L.isEmpty() || L.intersected(b.sourceRect).isEmpty())
        return false;
    if (b.step <= 65536)
        drawLayerNearest(b, shift, layer, background, lazyChecker);
    else
        drawLayerBox(b, shift, layer, lazyChecker);
    return true;
}

// The checkerboard of 2^cellShift view pixels, then the layers. The
// background covers every pixel of the picture part, so when it is drawn
// first it lays the checkerboard itself, only where it lets it show.
void drawLayers(const RenderBlock& b, int shift, int cellShift)
{
    const Picture& pic = *b.picture;
    bool checkerPending = true;
    auto draw = [&](const Layer& l, int index) {
        if (checkerPending && index == 0) {
            checkerPending = !drawLayer(b, shift, l, true, cellShift);
            if (!checkerPending)
                return;
        }
        if (checkerPending) {
            drawCheckerboard(b, shift, cellShift);
            checkerPending = false;
        }
        drawLayer(b, shift, l, index == 0);
    };
    if (b.layerIndex >= 0) {
        if (const Layer* l = pic.layer(b.layerIndex))
            draw(*l, b.layerIndex);
    } else {
        for (int i = 0; i < pic.layerCount(); ++i) {
            const Layer* l = pic.layer(i);
            if (l && l->isVisible())
                draw(*l, i);
        }
    }
    if (checkerPending)
        drawCheckerboard(b, shift, cellShift);
}

// A one-view-pixel line along the edges of the selected area, in black and
// white dashes of 4 pixels running diagonally; the phase moves them. The
// pixel that enters a run is also tested for the run's end, which keeps a
// selection one view pixel wide outlined on its own pixels.
void drawOutline(const RenderBlock& b, int shift, int phase)
{
    const Picture& pic = *b.picture;
    if (pic.activeLayer() || !pic.hasSelection())
        return;
    const Selection& sel = *pic.selection();
    const int64_t W = std::min(pic.width(), sel.width()), H = std::min(pic.height(), sel.height());
    const int64_t stride = sel.width();
    const uint8_t* mask = sel.pixels();
    auto selected = [&](int64_t x, int64_t y) {
        return x >= 0 && y >= 0 && x < W && y < H && mask[y * stride + x] != 0;
    };
    const GRect bounds = sel.bounds();
    const GRect& pp = b.picturePart;
    const int64_t step = b.step;
    const int64_t a = std::max<int64_t>(b.sourceX0, 0), c = std::max<int64_t>(b.sourceY0, 0);
    for (int i = pp.top; i < pp.bottom; ++i) {
        const int64_t sy = c + int64_t(i - pp.top) * step;
        const int64_t y = sy >> 16;
        // A row without a selected byte has no edge.
        if (y < bounds.top || y >= bounds.bottom)
            continue;
        uint32_t* row = blockRow(b, shift, i);
        const int64_t above = (sy - step) >> 16, below = (sy + step) >> 16;
        bool inside = false;
        for (int j = pp.left; j < pp.right; ++j) {
            const int64_t sx = a + int64_t(j - pp.left) * step;
            const int64_t x = sx >> 16;
            const int64_t diagonal = int64_t(b.blockPos.x) + j + b.blockPos.y + i - phase;
            const uint32_t colour = (diagonal >> 2 & 1) ? kWhite : kBlack;
            if (!inside && selected(x, y)) {
                inside = true;
                const int64_t xl = (sx - step) >> 16;
                if (xl < 0 || !selected(xl, y))
                    row[j] = colour;
            }
            if (inside) {
                const int64_t xr = (sx + step) >> 16;
                if (xr < W && selected(xr, y)) {
                    if (above < 0 || !selected(x, above) || below >= H || !selected(x, below))
                        row[j] = colour;
                } else {
                    row[j] = colour;
                    inside = false;
                }
            }
        }
    }
}

GRect inBuffer(const GRect& viewRect, const RenderBlock& b)
{
    return (viewRect - b.blockPos).intersected(GRect(0, 0, kMaxBlock, kMaxBlock));
}

void invertShapes(const RenderBlock& b, std::optional<FxNegative>& negative)
{
    for (ShapeRectVector* list : b.picture->shapeRects()) {
        if (!list)
            continue;
        for (const ShapeRect* s : *list) {
            const GRect r = inBuffer(
                PictureView::pictureRectToView(
                    GRect(s->x, s->y, int32_t(int64_t(s->x) + s->width), int32_t(int64_t(s->y) + s->height)), b),
                b);
            if (r.isEmpty())
                continue;
            if (!negative)
                negative.emplace();
            negative->apply(r, *b.blockBuffer, *b.blockBuffer, nullptr);
        }
    }
}

void runViewEffects(const RenderBlock& b)
{
    for (ViewEffect* e : *b.viewEffects) {
        const GRect r = inBuffer(PictureView::pictureRectToView(e->rect(), b), b);
        if (!r.isEmpty())
            e->applyToBlock(r, *b.blockBuffer);
    }
}

void drawOverlays(const RenderBlock& b)
{
    if (!b.overlayLists)
        return;
    for (OverlayObjectVector* list : *b.overlayLists) {
        if (!list)
            continue;
        for (OverlayObject* o : *list) {
            if (o && o->isVisible() && !(o->bounds() - b.blockPos).intersected(b.blockRect).isEmpty())
                o->drawAndRemember(b);
        }
    }
}

bool monitorGammaOn()
{
    return theConfig.gammaEnabled;
}

// Every pixel of the whole buffer, alpha 0.
void applyDisplayGamma(const RenderBlock& b, int shift, int width, int height)
{
    const uint8_t* t = displayGammaTables;
    for (int i = 0; i < height; ++i) {
        uint32_t* row = blockRow(b, shift, i);
        for (int j = 0; j < width; ++j)
            row[j] = gammaCorrect(row[j], t);
    }
}

// The block rectangle into the back buffer at its view position, clipped to
// the buffer. The back buffer is written once per pass and read only by a
// later outline step, so its rows bypass the cache.
#if defined(__x86_64__)
// The rows in 32-byte streaming stores; answers the columns done of each row
// (the same for all of them).
__attribute__((target("avx2"))) void streamRowsAvx2(uint32_t* dst, int64_t dstStride, const uint32_t* from,
                                                    int64_t fromStride, int n, int rows)
{
    for (int y = 0; y < rows; ++y, dst += dstStride, from += fromStride) {
        int k = 0;
        for (; k < n && (reinterpret_cast<uintptr_t>(dst + k) & 31) != 0; ++k)
            dst[k] = from[k];
        for (; k + 8 <= n; k += 8)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + k),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + k)));
        for (; k < n; ++k)
            dst[k] = from[k];
    }
    _mm_sfence();
}
#endif

void copyToBackBuffer(PixMapARGB32& back, const RenderBlock& b, int shift)
{
    const GRect& br = b.blockRect;
    const GRect to = (br + b.blockPos).intersected(GRect(back.size()));
    if (to.isEmpty())
        return;
    const int n = to.right - to.left;
#if defined(__x86_64__)
    static const bool avx2 = cpuHasAvx2();
    if (avx2) {
        streamRowsAvx2(back.argb() + int64_t(to.top) * back.width() + to.left, back.width(),
                       blockRow(b, shift, to.top - b.blockPos.y) + (to.left - b.blockPos.x), int64_t(1) << shift, n,
                       to.bottom - to.top);
        return;
    }
#endif
    for (int y = to.top; y < to.bottom; ++y) {
        const uint32_t* from = blockRow(b, shift, y - b.blockPos.y) + (to.left - b.blockPos.x);
        uint32_t* dst = back.argb() + int64_t(y) * back.width() + to.left;
        int k = 0;
#if defined(__SSE2__)
        for (; k < n && (reinterpret_cast<uintptr_t>(dst + k) & 15) != 0; ++k)
            dst[k] = from[k];
        for (; k + 4 <= n; k += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
#endif
        for (; k < n; ++k)
            dst[k] = from[k];
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace

void ThumbnailBlockRenderer::renderBlock(const RenderBlock& b)
{
    if (b.picturePart.isEmpty())
        return;
    drawLayers(b, blockShift, 2);
    if (monitorGammaOn())
        applyDisplayGamma(b, blockShift, blockWidth, blockHeight);
}

void FrameBlockRenderer::renderBlock(const RenderBlock& b)
{
    // Where the picture covers the whole block rectangle no surround shows:
    // the buffer's other pixels never leave the view.
    if (b.picturePart != b.blockRect)
        b.blockBuffer->fill(theConfig.surroundColor);
    const bool showsPicture = !b.picturePart.isEmpty();
    if (showsPicture) {
        drawLayers(b, blockShift, 3);
        if (m_foreground && b.picture->kind() == pickind::DVDLayoutBackground) {
            // kind 2 is made only as this class.
            const auto* dvd = static_cast<const DVDLayoutBackgroundPicture*>(b.picture);
            if (const Layer* fg = dvd->foreground())
                drawLayer(b, blockShift, *fg, false);
        }
        if (!b.picture->shapeRects().empty())
            invertShapes(b, m_negative);
        if (b.viewEffects && !b.viewEffects->empty())
            runViewEffects(b);
    }
    if (monitorGammaOn())
        applyDisplayGamma(b, blockShift, blockWidth, blockHeight);
    if (m_backBuffer)
        copyToBackBuffer(*m_backBuffer, b, blockShift);
    if (m_noCanvas)
        return;
    if (showsPicture)
        drawOutline(b, blockShift, m_outlinePhase);
    drawOverlays(b);
}

void SelectionBlockRenderer::renderBlock(const RenderBlock& b)
{
    if (m_backBuffer)
        b.blockBuffer->blit(*m_backBuffer, b.blockRect + b.blockPos, GPoint(b.blockRect.left, b.blockRect.top));
    if (!b.picturePart.isEmpty())
        drawOutline(b, blockShift, m_outlinePhase);
    drawOverlays(b);
}

}  // namespace GH
