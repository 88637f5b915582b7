/*
 * Supplies the inner loops of a separable blur: a vertical pass that weights bytes from several
 * rows into doubles, a horizontal pass that weights neighbouring doubles, and a last step that
 * divides three channels' sums and packs them into pixels. The public functions at the end choose
 * the widest version the processor can run. Each vector loop handles whole blocks and passes its
 * stopping point to a narrower loop, down to the plain one. All versions add the products in the
 * same order, so that the choice does not alter the rounding.
 */
#include "FxGaussRows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace fx {

namespace {

// Weighted sum down n rows for each column: taps 1, 2, 1 over bytes 10, 20, 30 give 80. The sum is
// not normalised here. The start index lets a vector loop leave its last columns to this one.
void columnPlain(const uint8_t* const* planes, const double* t, int n, double* out, int count, int from)
{
    for (int i = from; i < count; ++i) {
        double acc = 0.0;
        for (int j = 0; j < n; ++j)
            acc += t[j] * double(planes[j][i]);
        out[i] = acc;
    }
}

// The window starts at x and is not centred on it, so the caller has to offset the input by the
// radius. It reads count + n - 1 values: for count 4 and n 3, in[0] to in[5].
void rowPlain(const double* in, const double* t, int n, double* out, int count, int from)
{
    for (int x = from; x < count; ++x) {
        double acc = 0.0;
        for (int i = 0; i < n; ++i)
            acc += t[i] * in[x + i];
        out[x] = acc;
    }
}

// Blue goes into the low byte, green and red above it, and the top byte stays 0. Taps 1, 2, 1 used
// in both passes turn a flat 20 into 320, and s2 = 16 brings back 20.
void quotientsPlain(const double* blue, const double* green, const double* red, double s2, uint32_t* out,
                    int count, int from)
{
    for (int x = from; x < count; ++x)
        out[x] = uint32_t(toInt32(blue[x] / s2, 0, 255)) | uint32_t(toInt32(green[x] / s2, 0, 255)) << 8 |
                 uint32_t(toInt32(red[x] / s2, 0, 255)) << 16;
}

#if defined(__x86_64__)

// Whether the processor runs the AVX2 loops; asked once.
bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// Four quotients truncated into 0..255 as toInt32 does: the maximum with 0
// first, which also takes a NaN to 0.
__attribute__((target("avx2"))) inline __m128i quotients4(const double* sums, __m256d s2)
{
    const __m256d v = _mm256_div_pd(_mm256_loadu_pd(sums), s2);
    // The limits come before the conversion because a double beyond the int range would convert to
    // the smallest int, which could not be clamped to the right end afterwards.
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0)));
}

// The target attribute allows AVX2 instructions in this function alone, so it may be called only
// after hasAvx2 has returned true.
__attribute__((target("avx2"))) void quotientsAvx2(const double* blue, const double* green, const double* red,
                                                   double s2, uint32_t* out, int count)
{
    const __m256d d = _mm256_set1_pd(s2);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i b = quotients4(blue + x, d), g = quotients4(green + x, d), r = quotients4(red + x, d);
        // Each lane is within 0..255 after the clamp, so the shifted channels cannot run into one
        // another.
        const __m128i c = _mm_or_si128(b, _mm_or_si128(_mm_slli_epi32(g, 8), _mm_slli_epi32(r, 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), c);
    }
    // For count 10 the loop above does pixels 0 to 7 and this call does 8 and 9.
    quotientsPlain(blue, green, red, s2, out, count, x);
}

// Eight doubles a step (two registers), then the plain loop for the rest.
void columnSse2(const uint8_t* const* planes, const double* t, int n, double* out, int count, int from)
{
    int i = from;
    const __m128i zero = _mm_setzero_si128();
    // Four columns a step, two in each register.
    for (; i + 4 <= count; i += 4) {
        __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd();
        for (int j = 0; j < n; ++j) {
            int v;
            // Copies exactly four bytes from any alignment, and so reads nothing beyond column i +
            // 3.
            __builtin_memcpy(&v, planes[j] + i, 4);
            // Interleaving with zero twice widens the four bytes to 32-bit integers without a
            // sign. The conversion to double takes only the lower two, hence the shift by 8 bytes
            // for the other pair.
            const __m128i d = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
            const __m128d tt = _mm_set1_pd(t[j]);
            a0 = _mm_add_pd(a0, _mm_mul_pd(tt, _mm_cvtepi32_pd(d)));
            a1 = _mm_add_pd(a1, _mm_mul_pd(tt, _mm_cvtepi32_pd(_mm_srli_si128(d, 8))));
        }
        _mm_storeu_pd(out + i, a0);
        _mm_storeu_pd(out + i + 2, a1);
    }
    columnPlain(planes, t, n, out, count, i);
}

void rowSse2(const double* in, const double* t, int n, double* out, int count, int from)
{
    int x = from;
    for (; x + 4 <= count; x += 4) {
        __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd();
        for (int i = 0; i < n; ++i) {
            const __m128d tt = _mm_set1_pd(t[i]);
            // Unaligned loads are needed, as the window slides by one double per tap. The furthest
            // value read is in[count + n - 2], the same as in the plain loop.
            a0 = _mm_add_pd(a0, _mm_mul_pd(tt, _mm_loadu_pd(in + x + i)));
            a1 = _mm_add_pd(a1, _mm_mul_pd(tt, _mm_loadu_pd(in + x + i + 2)));
        }
        _mm_storeu_pd(out + x, a0);
        _mm_storeu_pd(out + x + 2, a1);
    }
    rowPlain(in, t, n, out, count, x);
}

// Sixteen doubles a step (four registers of four): multiplies and adds kept
// apart, as the plain loop has them.
__attribute__((target("avx2"))) void columnAvx2(const uint8_t* const* planes, const double* t, int n, double* out,
                                                int count)
{
    int i = 0;
    // A block needs 16 readable bytes in every plane, which the test against count ensures.
    for (; i + 16 <= count; i += 16) {
        __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd(), a2 = _mm256_setzero_pd(),
                a3 = _mm256_setzero_pd();
        for (int j = 0; j < n; ++j) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[j] + i));
            const __m256d tt = _mm256_set1_pd(t[j]);
            // The widening takes the lowest four bytes, so the shifts by 4, 8 and 12 bring the
            // next groups down. A fused multiply-add would round once instead of twice and could
            // tip a sum across a whole number, changing the truncated pixel.
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(tt, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(b))));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(tt, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(b, 4)))));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(tt, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(b, 8)))));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(tt, _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(b, 12)))));
        }
        _mm256_storeu_pd(out + i, a0);
        _mm256_storeu_pd(out + i + 4, a1);
        _mm256_storeu_pd(out + i + 8, a2);
        _mm256_storeu_pd(out + i + 12, a3);
    }
    // With count 39, columns 0 to 31 are done above, 32 to 35 by the SSE2 loop and 36 to 38 by the
    // plain loop.
    columnSse2(planes, t, n, out, count, i);
}

// Sixteen doubles of both rows a step: each plane's bytes converted once,
// added into the first row's sums with tap k and the second's with k - 1.
__attribute__((target("avx2"))) void column2Avx2(const uint8_t* const* planes, const double* t, int n,
                                                 double* out0, double* out1, int count)
{
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd(), a2 = _mm256_setzero_pd(),
                a3 = _mm256_setzero_pd();
        __m256d b0 = _mm256_setzero_pd(), b1 = _mm256_setzero_pd(), b2 = _mm256_setzero_pd(),
                b3 = _mm256_setzero_pd();
        // Runs over n + 1 planes, so the caller must supply one more than for a single row. With n
        // = 3, the first row uses planes 0 to 2 and the second planes 1 to 3; plane 0 belongs to
        // the first only and plane 3 to the second only.
        for (int k = 0; k <= n; ++k) {
            const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[k] + i));
            const __m256d v0 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(q));
            const __m256d v1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(q, 4)));
            const __m256d v2 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(q, 8)));
            const __m256d v3 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(q, 12)));
            if (k < n) {
                const __m256d tt = _mm256_set1_pd(t[k]);
                a0 = _mm256_add_pd(a0, _mm256_mul_pd(tt, v0));
                a1 = _mm256_add_pd(a1, _mm256_mul_pd(tt, v1));
                a2 = _mm256_add_pd(a2, _mm256_mul_pd(tt, v2));
                a3 = _mm256_add_pd(a3, _mm256_mul_pd(tt, v3));
            }
            if (k > 0) {
                const __m256d tt = _mm256_set1_pd(t[k - 1]);
                b0 = _mm256_add_pd(b0, _mm256_mul_pd(tt, v0));
                b1 = _mm256_add_pd(b1, _mm256_mul_pd(tt, v1));
                b2 = _mm256_add_pd(b2, _mm256_mul_pd(tt, v2));
                b3 = _mm256_add_pd(b3, _mm256_mul_pd(tt, v3));
            }
        }
        _mm256_storeu_pd(out0 + i, a0);
        _mm256_storeu_pd(out0 + i + 4, a1);
        _mm256_storeu_pd(out0 + i + 8, a2);
        _mm256_storeu_pd(out0 + i + 12, a3);
        _mm256_storeu_pd(out1 + i, b0);
        _mm256_storeu_pd(out1 + i + 4, b1);
        _mm256_storeu_pd(out1 + i + 8, b2);
        _mm256_storeu_pd(out1 + i + 12, b3);
    }
    columnSse2(planes, t, n, out0, count, i);
    // Moving the plane list on by one gives the second row's window, matching tap k - 1 in the
    // loop above.
    columnSse2(planes + 1, t, n, out1, count, i);
}

__attribute__((target("avx2"))) void rowAvx2(const double* in, const double* t, int n, double* out, int count)
{
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd(), a2 = _mm256_setzero_pd(),
                a3 = _mm256_setzero_pd();
        const double* p = in + x;
        for (int i = 0; i < n; ++i) {
            const __m256d tt = _mm256_set1_pd(t[i]);
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(tt, _mm256_loadu_pd(p + i)));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(tt, _mm256_loadu_pd(p + i + 4)));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(tt, _mm256_loadu_pd(p + i + 8)));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(tt, _mm256_loadu_pd(p + i + 12)));
        }
        _mm256_storeu_pd(out + x, a0);
        _mm256_storeu_pd(out + x + 4, a1);
        _mm256_storeu_pd(out + x + 8, a2);
        _mm256_storeu_pd(out + x + 12, a3);
    }
    // The remainder still uses the whole input with x as its start, so the windows stay aligned
    // with the output.
    rowSse2(in, t, n, out, count, x);
}

#endif

}  // namespace

void gaussQuotients(const double* blue, const double* green, const double* red, double s2, uint32_t* out,
                    int count)
{
    // Written as a negation so that a NaN is caught along with zero, negative and tiny weights.
    // All pixels then become 0 and no division takes place.
    if (!(s2 > 0.001)) {
        std::fill(out, out + count, 0u);
        return;
    }
#if defined(__x86_64__)
    if (hasAvx2())
        return quotientsAvx2(blue, green, red, s2, out, count);
#endif
    quotientsPlain(blue, green, red, s2, out, count, 0);
}

void gaussColumnPass(const uint8_t* const* planes, const double* t, int n, double* out, int count)
{
#if defined(__x86_64__)
    if (hasAvx2())
        return columnAvx2(planes, t, n, out, count);
    // SSE2 belongs to every x86-64 processor, so this path needs no test.
    return columnSse2(planes, t, n, out, count, 0);
#else
    columnPlain(planes, t, n, out, count, 0);
#endif
}

// Gives the same sums as two single-row passes, the second starting one plane lower down the list,
// but the AVX2 version converts each shared plane once. planes must hold n + 1 pointers on every
// path.
void gaussColumnPass2(const uint8_t* const* planes, const double* t, int n, double* out0, double* out1, int count)
{
#if defined(__x86_64__)
    if (hasAvx2())
        return column2Avx2(planes, t, n, out0, out1, count);
    columnSse2(planes, t, n, out0, count, 0);
    columnSse2(planes + 1, t, n, out1, count, 0);
#else
    columnPlain(planes, t, n, out0, count, 0);
    columnPlain(planes + 1, t, n, out1, count, 0);
#endif
}

// in must hold count + n - 1 doubles, whichever version runs.
void gaussRowPass(const double* in, const double* t, int n, double* out, int count)
{
#if defined(__x86_64__)
    if (hasAvx2())
        return rowAvx2(in, t, n, out, count);
    return rowSse2(in, t, n, out, count, 0);
#else
    rowPlain(in, t, n, out, count, 0);
#endif
}

}  // namespace fx
