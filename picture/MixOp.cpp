#include "MixOp.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

#include "GDebug.h"
#include "GString.h"
#include "PixMapARGB32.h"

// The kernels are templates over the operation and the weighting, so that the
// choice of mode, mask and transparency is made once per run and the inner
// loops are straight arithmetic on the channels that the compiler vectorises.

namespace {

inline uint32_t chan(uint32_t pixel, int shift)
{
    return pixel >> shift & 255u;
}

// x / 255 for 0 <= x <= 65534, without a division.
constexpr uint32_t div255(uint32_t x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

inline uint32_t max3(uint32_t p)
{
    return std::max(chan(p, 0), std::max(chan(p, 8), chan(p, 16)));
}

// Each operation answers the mixed colour 0x00RRGGBB of L and U; the top byte
// of either input does not matter. TieTakesUpper is the colour mixes' tie
// rule of the two comparing modes; the others ignore it.

template <class Channel>
struct PerChannel {
    template <bool TieTakesUpper>
    static uint32_t rgb(uint32_t L, uint32_t U)
    {
        return Channel::apply(chan(L, 0), chan(U, 0), 0) | Channel::apply(chan(L, 8), chan(U, 8), 8) << 8 |
               Channel::apply(chan(L, 16), chan(U, 16), 16) << 16;
    }
};

struct NormalCh {
    static uint32_t apply(uint32_t, uint32_t u, int) { return u; }
};

// The operations that treat every byte alike have a byte form, which the
// image mix runs over whole blocks of bytes at once (the compiler turns it
// into byte-wide vector arithmetic); the colour mixes use the same formula
// a channel at a time.
template <class Byte>
struct ByteWise {
    static uint32_t apply(uint32_t l, uint32_t u, int) { return Byte::onByte(uint8_t(l), uint8_t(u)); }
};

struct AddB : ByteWise<AddB> {
    static uint8_t onByte(uint8_t l, uint8_t u) { return uint8_t(l + std::min(u, uint8_t(255 - l))); }
};
struct SubB : ByteWise<SubB> {
    static uint8_t onByte(uint8_t l, uint8_t u) { return uint8_t(std::max(l, u) - u); }
};
struct MulB : ByteWise<MulB> {
    static uint8_t onByte(uint8_t l, uint8_t u) { return uint8_t(div255(uint16_t(l * u))); }
};
struct DiffB : ByteWise<DiffB> {
    static uint8_t onByte(uint8_t l, uint8_t u) { return uint8_t(std::max(l, u) - std::min(l, u)); }
};
struct InvertB : ByteWise<InvertB> {
    static uint8_t onByte(uint8_t, uint8_t u) { return uint8_t(255 - u); }
};
struct AndB : ByteWise<AndB> {
    static uint8_t onByte(uint8_t l, uint8_t u) { return l & u; }
};
struct OrB : ByteWise<OrB> {
    static uint8_t onByte(uint8_t l, uint8_t u) { return l | u; }
};
struct XorB : ByteWise<XorB> {
    static uint8_t onByte(uint8_t l, uint8_t u) { return l ^ u; }
};
struct DivCh {
    static uint32_t apply(uint32_t l, uint32_t u, int) { return u == 0 ? l : l / u; }
};
// The channel at bit position Shift from U, the other two from L.
template <int Shift>
struct TakeCh {
    static uint32_t apply(uint32_t l, uint32_t u, int shift) { return shift == Shift ? u : l; }
};

// Codes 6 and 7: the whole pixel whose largest channel wins.
template <bool Lighter>
struct PickOp {
    template <bool TieTakesUpper>
    static uint32_t rgb(uint32_t L, uint32_t U)
    {
        const uint32_t mu = max3(U), ml = max3(L);
        const bool upper = Lighter ? (TieTakesUpper ? mu >= ml : mu > ml) : (TieTakesUpper ? mu <= ml : mu < ml);
        return (upper ? U : L) & 0xFFFFFFu;
    }
};

// HSV in 32-bit floats, hue in degrees. The comparisons run in the order
// red, green, blue, so ties go to red first. Every candidate is computed and
// one chosen, without branches, so that the loops over pixels vectorise; a
// division by zero in a candidate that is not chosen does no harm.
struct Hsv {
    float h, s, v;
};

inline Hsv toHsv(uint32_t p)
{
    const float r = float(chan(p, 16)) * (1.0f / 255.0f);
    const float g = float(chan(p, 8)) * (1.0f / 255.0f);
    const float b = float(chan(p, 0)) * (1.0f / 255.0f);
    const float mx = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    const float d = mx - mn;
    const float sd = d / mx;
    const float s = mx != 0.0f ? sd : 0.0f;
    const float hr = (g - b) * 60.0f / d;
    const float hg = (b - r) * 60.0f / d + 120.0f;
    const float hb = (r - g) * 60.0f / d + 240.0f;
    const float h = r == mx ? hr : g == mx ? hg : hb;
    const float up = h + 360.0f, down = h - 360.0f;
    const float hw = h < 0.0f ? up : h > 360.0f ? down : h;
    return Hsv{s != 0.0f ? hw : 0.0f, s, mx};
}

// Back to 0x00RRGGBB, each channel truncated after * 255.
inline uint32_t fromHsv(float h, float s, float v)
{
    h = h == 360.0f ? 0.0f : h;
    const float f6 = h / 60.0f;
    // The sector as a float: compared as an integer, the chain of choices
    // below would become a jump table instead of vector selects.
    const float i = float(int(f6));
    const float f = f6 - i;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - s * (1.0f - f)) * v;
    // Sectors 0..5: (v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q).
    float r = v, g = p, b = p;
    r = i == 1.0f ? q : r;
    r = i == 2.0f ? p : r;
    r = i == 3.0f ? p : r;
    r = i == 4.0f ? t : r;
    g = i == 0.0f ? t : g;
    g = i == 1.0f ? v : g;
    g = i == 2.0f ? v : g;
    g = i == 3.0f ? q : g;
    b = i == 2.0f ? t : b;
    b = i == 3.0f ? v : b;
    b = i == 4.0f ? v : b;
    b = i == 5.0f ? q : b;
    r = s == 0.0f ? v : r;
    g = s == 0.0f ? v : g;
    b = s == 0.0f ? v : b;
    return uint32_t(int32_t(r * 255.0f)) << 16 | uint32_t(int32_t(g * 255.0f)) << 8 | uint32_t(int32_t(b * 255.0f));
}

template <MixOp Mode>
struct HsvOp {
    template <bool TieTakesUpper>
    static uint32_t rgb(uint32_t L, uint32_t U)
    {
        const Hsv l = toHsv(L), u = toHsv(U);
        switch (Mode) {
        case mixop::Color: return fromHsv(u.h, u.s, l.v);
        case mixop::Hue: return fromHsv(u.h, l.s, l.v);
        case mixop::Saturation: return fromHsv(l.h, u.s, l.v);
        default: return fromHsv(l.h, l.s, u.v);
        }
    }
};

template <class T, class = void>
struct HasByteForm : std::false_type {};
template <class T>
struct HasByteForm<T, std::void_t<decltype(&T::onByte)>> : std::true_type {};

// The image mix runs in blocks that stay in the cache, in passes that each
// vectorise: the operation's colour with the upper alpha first, then the
// mask and the transparency on every byte in 16-bit arithmetic.
constexpr int kBlock = 512;

// x[i] = the mixed colour of pixel i with the upper alpha. Byte-wise
// operations run over all bytes, alpha included, and the alpha is put back.
template <class Op>
void mixedBlock(uint32_t* x, const uint32_t* lower, const uint32_t* upper, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = Op::template rgb<false>(lower[i], upper[i]) | (upper[i] & 0xFF000000u);
}

template <class Channel>
void mixedBytesBlock(uint32_t* x, const uint32_t* lower, const uint32_t* upper, int n)
{
    uint8_t* xb = reinterpret_cast<uint8_t*>(x);
    const uint8_t* l = reinterpret_cast<const uint8_t*>(lower);
    const uint8_t* u = reinterpret_cast<const uint8_t*>(upper);
    for (int j = 0; j < 4 * n; ++j)
        xb[j] = Channel::onByte(l[j], u[j]);
    for (int i = 0; i < n; ++i)
        x[i] = (x[i] & 0xFFFFFFu) | (upper[i] & 0xFF000000u);
}

template <class Op>
struct Mixed {
    static constexpr void (*block)(uint32_t*, const uint32_t*, const uint32_t*, int) = mixedBlock<Op>;
};
template <class Channel>
struct Mixed<PerChannel<Channel>> {
    static constexpr auto pick()
    {
        if constexpr (HasByteForm<Channel>::value)
            return mixedBytesBlock<Channel>;
        else
            return mixedBlock<PerChannel<Channel>>;
    }
    static constexpr void (*block)(uint32_t*, const uint32_t*, const uint32_t*, int) = pick();
};

// The mask weight k of the colour bytes and kz of the alpha byte, in the
// byte order of a pixel: mixed * (256 - k) + L * k, >> 8, is
// mixed + ((L - mixed) * k >> 8) with the shift flooring. k = 256 for a mask
// byte of 0 gives L exactly, and kz takes the lower alpha there alone.
struct MaskWeights {
    uint16_t lanes[256][4];
    constexpr MaskWeights() : lanes()
    {
        for (int m = 0; m < 256; ++m) {
            const uint16_t k = uint16_t(div255(uint32_t(255 - m) * 256));
            lanes[m][0] = lanes[m][1] = lanes[m][2] = k;
            lanes[m][3] = m == 0 ? 256 : 0;
        }
    }
};
constexpr MaskWeights kMaskWeights;

// Every byte: through the mask weight, then weighed with L by the
// transparency. All terms stay below 65536.
template <bool HasMask, bool Weighted>
void combineBytes(uint8_t* out, const uint8_t* mixed, const uint8_t* lower, const uint16_t* k, int bytes, int f)
{
    const uint16_t wMix = uint16_t(256 - f), wLower = uint16_t(f);
    for (int j = 0; j < bytes; ++j) {
        uint16_t y = mixed[j];
        if (HasMask)
            y = uint16_t(uint16_t(y * uint16_t(256 - k[j])) + uint16_t(lower[j] * k[j])) >> 8;
        if (Weighted)
            y = uint16_t(uint16_t(y * wMix) + uint16_t(lower[j] * wLower)) >> 8;
        out[j] = uint8_t(y);
    }
}

// The same for a mask, n pixels at once in vectors: for a mask byte m, the
// weight of the mixed colour 256 - k is m + 1 on the colour bytes and 256
// on the alpha, both 0 where m is 0; that of L is k = 256 - (256 - k).
// Sums stay below 65536, so 16-bit lanes hold them exactly, and the pixels
// the vectors leave over take the byte loop above.
inline __m128i maskWeightsOf(__m128i m16)
{
    // m16: one mask byte in every 16-bit lane of a pixel.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i colour = _mm_add_epi16(m16, _mm_set1_epi16(1));
    const __m128i w = _mm_or_si128(_mm_and_si128(alphaLanes, _mm_set1_epi16(256)),
                                   _mm_andnot_si128(alphaLanes, colour));
    return _mm_andnot_si128(_mm_cmpeq_epi16(m16, _mm_setzero_si128()), w);
}

// (a * wa + b * (256 - wa)) >> 8 in every 16-bit lane.
inline __m128i weigh(__m128i a, __m128i b, __m128i wa)
{
    const __m128i wb = _mm_sub_epi16(_mm_set1_epi16(256), wa);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), 8);
}

template <bool Weighted>
int combineMasked(uint8_t* out, const uint8_t* mixed, const uint8_t* lower, const uint8_t* mask, int n, int f)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wMix = _mm_set1_epi16(int16_t(256 - f));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * i));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 4 * i));
        int32_t m4;
        std::memcpy(&m4, mask + i, 4);
        const __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), zero);  // m0 m1 m2 m3 as 16 bits
        const __m128i m01 = _mm_unpacklo_epi16(m, m);                       // m0 m0 m1 m1 m2 m2 m3 m3
        const __m128i w0 = maskWeightsOf(_mm_unpacklo_epi32(m01, m01));     // pixels 0, 1
        const __m128i w1 = maskWeightsOf(_mm_unpackhi_epi32(m01, m01));     // pixels 2, 3
        const __m128i l0 = _mm_unpacklo_epi8(l, zero), l1 = _mm_unpackhi_epi8(l, zero);
        __m128i y0 = weigh(_mm_unpacklo_epi8(x, zero), l0, w0);
        __m128i y1 = weigh(_mm_unpackhi_epi8(x, zero), l1, w1);
        if (Weighted) {
            y0 = weigh(y0, l0, wMix);
            y1 = weigh(y1, l1, wMix);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(y0, y1));
    }
    return i;
}

// The same eight pixels at a time in AVX2, for the processors that have it;
// the same lanes and the same arithmetic, so the same bytes.
__attribute__((target("avx2"))) inline __m256i maskWeightsOf256(__m256i m16)
{
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    const __m256i colour = _mm256_add_epi16(m16, _mm256_set1_epi16(1));
    const __m256i w = _mm256_blendv_epi8(colour, _mm256_set1_epi16(256), alphaLanes);
    return _mm256_andnot_si256(_mm256_cmpeq_epi16(m16, _mm256_setzero_si256()), w);
}

// maskWeightsOf256 in fewer steps: the alpha lanes set to 255 before the
// 1 is added give its 256.
__attribute__((target("avx2"))) inline __m256i spreadMaskWeights256(__m256i m16)
{
    const __m256i alpha255 = _mm256_set1_epi64x(int64_t(0x00FF000000000000));
    const __m256i w = _mm256_add_epi16(_mm256_or_si256(m16, alpha255), _mm256_set1_epi16(1));
    return _mm256_andnot_si256(_mm256_cmpeq_epi16(m16, _mm256_setzero_si256()), w);
}

__attribute__((target("avx2"))) inline __m256i weigh256(__m256i a, __m256i b, __m256i wa)
{
    const __m256i wb = _mm256_sub_epi16(_mm256_set1_epi16(256), wa);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, wa), _mm256_mullo_epi16(b, wb)), 8);
}

template <bool Weighted>
__attribute__((target("avx2"))) int combineMaskedAvx2(uint8_t* out, const uint8_t* mixed, const uint8_t* lower,
                                                      const uint8_t* mask, int n, int f)
{
    const __m256i wMix = _mm256_set1_epi16(int16_t(256 - f));
    // Each mask byte four times, for the four bytes of its pixel.
    const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        int64_t m8;
        std::memcpy(&m8, mask + i, 8);
        const __m128i m = _mm_cvtsi64_si128(m8);
        const __m256i w0 = maskWeightsOf256(_mm256_cvtepu8_epi16(_mm_shuffle_epi8(m, spread)));
        const __m256i w1 = maskWeightsOf256(_mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm_srli_si128(m, 4), spread)));
        const __m128i* x = reinterpret_cast<const __m128i*>(mixed + 4 * i);
        const __m128i* l = reinterpret_cast<const __m128i*>(lower + 4 * i);
        const __m256i l0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(l));
        const __m256i l1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(l + 1));
        __m256i y0 = weigh256(_mm256_cvtepu8_epi16(_mm_loadu_si128(x)), l0, w0);
        __m256i y1 = weigh256(_mm256_cvtepu8_epi16(_mm_loadu_si128(x + 1)), l1, w1);
        if (Weighted) {
            y0 = weigh256(y0, l0, wMix);
            y1 = weigh256(y1, l1, wMix);
        }
        // packus works within 128-bit halves: pixels 0 1 4 5 2 3 6 7, put back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(y0, y1), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), packed);
    }
    return i;
}

// The byte-wise operations as AVX2 byte vectors, for the fused loop below.
// The saturating byte instructions compute exactly the byte forms above.
template <class Channel>
struct VectorBytes : std::false_type {};
#define GH_VECTOR_BYTES(Channel, expression)                                                     \
    template <>                                                                                  \
    struct VectorBytes<Channel> : std::true_type {                                               \
        __attribute__((target("avx2"))) static __m256i apply(__m256i l, __m256i u)               \
        {                                                                                        \
            (void)l;                                                                             \
            return expression;                                                                   \
        }                                                                                        \
    };
GH_VECTOR_BYTES(NormalCh, u)
GH_VECTOR_BYTES(AddB, _mm256_adds_epu8(l, u))
GH_VECTOR_BYTES(SubB, _mm256_subs_epu8(l, u))
GH_VECTOR_BYTES(DiffB, _mm256_or_si256(_mm256_subs_epu8(l, u), _mm256_subs_epu8(u, l)))
GH_VECTOR_BYTES(InvertB, _mm256_xor_si256(u, _mm256_set1_epi8(-1)))
GH_VECTOR_BYTES(AndB, _mm256_and_si256(l, u))
GH_VECTOR_BYTES(OrB, _mm256_or_si256(l, u))
GH_VECTOR_BYTES(XorB, _mm256_xor_si256(l, u))
#undef GH_VECTOR_BYTES

template <class Op>
struct FusedOf {
    static constexpr bool value = false;
    using Bytes = VectorBytes<void>;
};
template <class Channel>
struct FusedOf<PerChannel<Channel>> {
    static constexpr bool value = VectorBytes<Channel>::value;
    using Bytes = VectorBytes<Channel>;
};

// Operation, upper alpha, mask and transparency in one pass over eight
// pixels at a time, for the byte-wise operations on an AVX2 processor: the
// same bytes as the passes of mixRun, without the round trip through its
// block. Answers the pixels done; mixRun does the rest.
template <class Bytes, bool HasMask, bool Weighted>
__attribute__((target("avx2"))) int64_t mixFusedAvx2(uint32_t* out, const uint32_t* lower, const uint32_t* upper,
                                                     const uint8_t* mask, int64_t count, int f)
{
    const __m256i alphaBytes = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i wMix = _mm256_set1_epi16(int16_t(256 - f));
    const __m256i zero = _mm256_setzero_si256();
    // The mask byte of each pixel as the four 16-bit lanes of its bytes
    // (-1 gives a zero byte), for pixels 0, 1 | 4, 5 and 2, 3 | 6, 7.
    const __m256i spread0 = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1, 4, -1, 4, -1, 4,
                                             -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
    const __m256i spread1 = _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1, 6, -1, 6, -1, 6,
                                             -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + i));
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + i));
        const __m256i x = _mm256_blendv_epi8(Bytes::apply(l, u), u, alphaBytes);
        if (!HasMask && !Weighted) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), x);
            continue;
        }
        // Widened within the 128-bit halves: pixels 0, 1, 4, 5 in l0 and
        // 2, 3, 6, 7 in l1, which packus puts back in order.
        const __m256i l0 = _mm256_unpacklo_epi8(l, zero), l1 = _mm256_unpackhi_epi8(l, zero);
        __m256i y0 = _mm256_unpacklo_epi8(x, zero), y1 = _mm256_unpackhi_epi8(x, zero);
        if (HasMask) {
            int64_t m8;
            std::memcpy(&m8, mask + i, 8);
            const __m256i m = _mm256_set1_epi64x(m8);
            y0 = weigh256(y0, l0, spreadMaskWeights256(_mm256_shuffle_epi8(m, spread0)));
            y1 = weigh256(y1, l1, spreadMaskWeights256(_mm256_shuffle_epi8(m, spread1)));
        }
        if (Weighted) {
            y0 = weigh256(y0, l0, wMix);
            y1 = weigh256(y1, l1, wMix);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(y0, y1));
    }
    return i;
}

bool hasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

template <bool Weighted>
int combineMaskedBest(uint8_t* out, const uint8_t* mixed, const uint8_t* lower, const uint8_t* mask, int n, int f)
{
    static const bool avx2 = hasAvx2();
    if (avx2) {
        const int done = combineMaskedAvx2<Weighted>(out, mixed, lower, mask, n, f);
        return done + combineMasked<Weighted>(out + 4 * done, mixed + 4 * done, lower + 4 * done, mask + done,
                                              n - done, f);
    }
    return combineMasked<Weighted>(out, mixed, lower, mask, n, f);
}

template <class Op, bool HasMask, bool Weighted>
void mixRun(uint32_t* out, const uint32_t* lower, const uint32_t* upper, const uint8_t* mask, int64_t count, int f)
{
    uint32_t mixed[kBlock];
    uint16_t k[HasMask ? 4 * kBlock : 1];
    // Pixels from .. to - 1 through the block passes.
    const auto blocks = [&](int64_t from, int64_t to) {
        for (int64_t start = from; start < to; start += kBlock) {
            const int n = int(std::min<int64_t>(kBlock, to - start));
            if (!HasMask && !Weighted && out != upper) {
                // Straight into the target; over the upper image the byte-wise
                // pass would lose the alpha it still has to read.
                Mixed<Op>::block(out + start, lower + start, upper + start, n);
                continue;
            }
            Mixed<Op>::block(mixed, lower + start, upper + start, n);
            if (!HasMask && !Weighted) {
                std::memcpy(out + start, mixed, size_t(n) * 4);
                continue;
            }
            int done = 0;
            if (HasMask)
                done = combineMaskedBest<Weighted>(reinterpret_cast<uint8_t*>(out + start),
                                                   reinterpret_cast<uint8_t*>(mixed),
                                                   reinterpret_cast<const uint8_t*>(lower + start), mask + start, n, f);
            if (HasMask)
                for (int i = done; i < n; ++i)
                    std::memcpy(k + 4 * i, kMaskWeights.lanes[mask[start + i]], 8);
            combineBytes<HasMask, Weighted>(reinterpret_cast<uint8_t*>(out + start + done),
                                            reinterpret_cast<uint8_t*>(mixed + done),
                                            reinterpret_cast<const uint8_t*>(lower + start + done), k + 4 * done,
                                            4 * (n - done), f);
        }
    };
    int64_t first = 0;
    if constexpr (FusedOf<Op>::value) {
        static const bool avx2 = hasAvx2();
        if (avx2) {
            // The pixels before the target's first 32-byte boundary go the
            // long way, so that no vector store is split over two cache
            // lines (the upper and lower rows mostly share that phase).
            const int64_t head =
                std::min<int64_t>(count, int64_t((32 - reinterpret_cast<uintptr_t>(out) % 32) % 32 / 4));
            blocks(0, head);
            first = head + mixFusedAvx2<typename FusedOf<Op>::Bytes, HasMask, Weighted>(
                               out + head, lower + head, upper + head, mask ? mask + head : nullptr, count - head, f);
        }
    }
    blocks(first, count);
}

// The operations that work a channel at a time, on pixels widened to 16-bit
// lanes (blue, green, red, alpha), for the colour mixes' vector loop; every
// lane stays at most 255, as the byte forms give it.
template <class Op>
struct VectorLanes : std::false_type {};
#define GH_VECTOR_LANES(Op, expression)                                                          \
    template <>                                                                                  \
    struct VectorLanes<Op> : std::true_type {                                                    \
        __attribute__((target("avx2"))) static __m256i apply(__m256i l, __m256i u)               \
        {                                                                                        \
            const __m256i k255 = _mm256_set1_epi16(255);                                         \
            (void)l;                                                                             \
            (void)k255;                                                                          \
            return expression;                                                                   \
        }                                                                                        \
    };
GH_VECTOR_LANES(PerChannel<NormalCh>, u)
GH_VECTOR_LANES(PerChannel<AddB>, _mm256_min_epu16(_mm256_add_epi16(l, u), k255))
GH_VECTOR_LANES(PerChannel<SubB>, _mm256_subs_epu16(l, u))
// l * u / 255 as (x + 1 + (x >> 8)) >> 8, below 2^16 throughout.
GH_VECTOR_LANES(PerChannel<MulB>,
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(l, u), _mm256_set1_epi16(1)),
                                                   _mm256_srli_epi16(_mm256_mullo_epi16(l, u), 8)),
                                  8))
GH_VECTOR_LANES(PerChannel<DiffB>, _mm256_or_si256(_mm256_subs_epu16(l, u), _mm256_subs_epu16(u, l)))
GH_VECTOR_LANES(PerChannel<InvertB>, _mm256_sub_epi16(k255, u))
GH_VECTOR_LANES(PerChannel<AndB>, _mm256_and_si256(l, u))
GH_VECTOR_LANES(PerChannel<OrB>, _mm256_or_si256(l, u))
GH_VECTOR_LANES(PerChannel<XorB>, _mm256_xor_si256(l, u))
GH_VECTOR_LANES(PerChannel<TakeCh<16>>, _mm256_blend_epi16(l, u, 0x44))
GH_VECTOR_LANES(PerChannel<TakeCh<8>>, _mm256_blend_epi16(l, u, 0x22))
GH_VECTOR_LANES(PerChannel<TakeCh<0>>, _mm256_blend_epi16(l, u, 0x11))
#undef GH_VECTOR_LANES

// The colour mix without alpha eight pixels at a time, for f below 256: each
// channel is (m * (256 - H) + l * H) >> 8, which is mixColorsRun's
// (m * 256 + (l - m) * H) >> 8 in unsigned 16-bit lanes, where for f below
// 256 no term leaves them. Answers the pixels done.
template <class Lanes>
__attribute__((target("avx2"))) int64_t mixColorsAvx2(uint32_t* out, const uint32_t* lower, const uint32_t* upper,
                                                      int64_t count, int f)
{
    const __m256i k255 = _mm256_set1_epi16(255), k256 = _mm256_set1_epi16(256);
    const __m256i share = _mm256_set1_epi16(int16_t(255 - f));
    const __m256i rgbOnly = _mm256_set1_epi32(0x00FFFFFF);
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i half[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i l =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i + 4 * h)));
            const __m256i u =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i + 4 * h)));
            const __m256i m = Lanes::apply(l, u);
            const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(u, 0xFF), 0xFF);
            const __m256i a1 = _mm256_add_epi16(a, _mm256_srli_epi16(a, 7));
            const __m256i H = _mm256_sub_epi16(k255, _mm256_srli_epi16(_mm256_mullo_epi16(a1, share), 8));
            half[h] = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(m, _mm256_sub_epi16(k256, H)), _mm256_mullo_epi16(l, H)), 8);
        }
        // packus works within 128-bit halves: pixels 0 1 4 5 2 3 6 7, put back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(half[0], half[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_and_si256(packed, rgbOnly));
    }
    return i;
}

// The colour mixes: H = 255 - ((255 - f) * a' >> 8) is the weight of L
// (0..256), with the upper alpha a stretched so that 255 counts as 256.
template <class Op, bool WithAlpha>
void mixColorsRun(uint32_t* out, const uint32_t* lower, const uint32_t* upper, int64_t count, int f)
{
    int64_t first = 0;
    if constexpr (!WithAlpha && VectorLanes<Op>::value) {
        static const bool avx2 = hasAvx2();
        if (avx2 && f < 256)
            first = mixColorsAvx2<VectorLanes<Op>>(out, lower, upper, count, f);
    }
    for (int64_t i = first; i < count; ++i) {
        const uint32_t L = lower[i], U = upper[i];
        const uint32_t M = Op::template rgb<true>(L, U);
        const int32_t a = int32_t(U >> 24);
        const int32_t H = 255 - ((255 - f) * (a + (a >> 7)) >> 8);
        uint32_t o = 0;
        for (int c = 0; c < 3; ++c) {
            const int32_t m = int32_t(chan(M, 8 * c));
            o |= uint32_t((m * 256 + (int32_t(chan(L, 8 * c)) - m) * H) >> 8) << (8 * c);
        }
        if (WithAlpha)
            o |= (65535 - (255 - (L >> 24)) * (255 - (U >> 24))) >> 8 << 24;
        out[i] = o;
    }
}

using MixRunFn = void (*)(uint32_t*, const uint32_t*, const uint32_t*, const uint8_t*, int64_t, int);
using ColorsRunFn = void (*)(uint32_t*, const uint32_t*, const uint32_t*, int64_t, int);

struct Kernels {
    MixRunFn mix[2][2];     // [has mask][weighted]
    ColorsRunFn colors[2];  // [with alpha]
};

template <class Op>
constexpr Kernels kernelsOf()
{
    return {{{mixRun<Op, false, false>, mixRun<Op, false, true>}, {mixRun<Op, true, false>, mixRun<Op, true, true>}},
            {mixColorsRun<Op, false>, mixColorsRun<Op, true>}};
}

// In code order.
constexpr Kernels kKernels[mixop::Count] = {
    kernelsOf<PerChannel<NormalCh>>(),
    kernelsOf<PerChannel<AddB>>(),
    kernelsOf<PerChannel<SubB>>(),
    kernelsOf<PerChannel<MulB>>(),
    kernelsOf<PerChannel<DivCh>>(),
    kernelsOf<PerChannel<DiffB>>(),
    kernelsOf<PickOp<true>>(),
    kernelsOf<PickOp<false>>(),
    kernelsOf<HsvOp<mixop::Color>>(),
    kernelsOf<HsvOp<mixop::Hue>>(),
    kernelsOf<HsvOp<mixop::Saturation>>(),
    kernelsOf<HsvOp<mixop::Value>>(),
    kernelsOf<PerChannel<InvertB>>(),
    kernelsOf<PerChannel<AndB>>(),
    kernelsOf<PerChannel<OrB>>(),
    kernelsOf<PerChannel<XorB>>(),
    kernelsOf<PerChannel<TakeCh<16>>>(),
    kernelsOf<PerChannel<TakeCh<8>>>(),
    kernelsOf<PerChannel<TakeCh<0>>>(),
};

const Kernels& kernelsFor(MixOp mixOp)
{
    return kKernels[mixOp < mixop::Count ? mixOp : mixop::Normal];
}

// The weight of L: f = p * 256 / 100, a percent outside 0..100 held to it.
int lowerWeight(int transparency)
{
    return std::clamp(transparency, 0, 100) * 256 / 100;
}

// A Normal mix without mask or transparency is the upper image itself. Over
// a picture far larger than the cache it goes to the target with streaming
// stores, which skip reading every line of the target before it is
// overwritten (the other modes read the target's lines anyway, as their
// lower image or beside it).
constexpr int64_t kStreamingBytes = 8 << 20;

bool isNormal(MixOp mixOp)
{
    return mixOp == mixop::Normal || mixOp >= mixop::Count;
}

void streamPixels(uint32_t* out, const uint32_t* from, int64_t count)
{
    int64_t i = 0;
    for (; i < count && reinterpret_cast<uintptr_t>(out + i) % 16 != 0; ++i)
        out[i] = from[i];
    for (; i + 4 <= count; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    for (; i < count; ++i)
        out[i] = from[i];
}

}  // namespace

void mixPixels(uint32_t* out, const uint32_t* lower, const uint32_t* upper, const uint8_t* mask, int64_t count,
               MixOp mixOp, int transparency)
{
    const int f = lowerWeight(transparency);
    kernelsFor(mixOp).mix[mask != nullptr][f != 0](out, lower, upper, mask, count, f);
}

void mixColorsPixels(uint32_t* out, const uint32_t* lower, const uint32_t* upper, int64_t count, MixOp mixOp,
                     int transparency)
{
    kernelsFor(mixOp).colors[0](out, lower, upper, count, lowerWeight(transparency));
}

void mixColorsWithAlphaPixels(uint32_t* out, const uint32_t* lower, const uint32_t* upper, int64_t count,
                              MixOp mixOp, int transparency)
{
    kernelsFor(mixOp).colors[1](out, lower, upper, count, lowerWeight(transparency));
}

uint32_t mixColors(uint32_t lower, uint32_t upper, MixOp mixOp, int transparency)
{
    uint32_t out = 0;
    mixColorsPixels(&out, &lower, &upper, 1, mixOp, transparency);
    return out;
}

uint32_t mixColorsWithAlpha(uint32_t lower, uint32_t upper, MixOp mixOp, int transparency)
{
    uint32_t out = 0;
    mixColorsWithAlphaPixels(&out, &lower, &upper, 1, mixOp, transparency);
    return out;
}

void PixMapARGB32::mix(const PixMapARGB32& lower, const PixMapARGB32& upper, const uint8_t* mask, int transparency,
                       MixOp mixOp, int left, int top, int right, int bottom)
{
    if (lower.size() != size() || upper.size() != size()) {
        GH_DEBUG_MESSAGE(GString("PixMapARGB32::mix: the lower and upper maps must have the target's size"));
        return;
    }
    const int W = width(), H = height();
    if (bottom < 0 || right < 0 || top >= H || left >= W)
        return;
    bottom = std::min(bottom, H);
    right = std::min(right, W);
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (right <= left || bottom <= top)
        return;
    if (!mask && lowerWeight(transparency) == 0 && isNormal(mixOp) && &upper != this &&
        int64_t(right - left) * (bottom - top) * 4 >= kStreamingBytes) {
        for (int y = top; y < bottom; ++y) {
            const int64_t i = int64_t(y) * W + left;
            streamPixels(argb() + i, upper.argb() + i, right - left);
        }
        _mm_sfence();
        return;
    }
    for (int y = top; y < bottom; ++y) {
        const int64_t i = int64_t(y) * W + left;
        mixPixels(argb() + i, lower.argb() + i, upper.argb() + i, mask ? mask + i : nullptr, right - left, mixOp,
                  transparency);
    }
}

void PixMapARGB32::stamp(const PixMapARGB32& source, const GPoint& position, int transparency, MixOp mixOp)
{
    // The source pixels whose destination lies inside this map, row by row.
    const int64_t x0 = std::max<int64_t>(0, -int64_t(position.x));
    const int64_t y0 = std::max<int64_t>(0, -int64_t(position.y));
    const int64_t x1 = std::min<int64_t>(source.width(), int64_t(width()) - position.x);
    const int64_t y1 = std::min<int64_t>(source.height(), int64_t(height()) - position.y);
    for (int64_t y = y0; y < y1; ++y) {
        uint32_t* to = argb() + (y + position.y) * width() + (x0 + position.x);
        mixColorsWithAlphaPixels(to, to, source.argb() + y * source.width() + x0, x1 - x0, mixOp, transparency);
    }
}
