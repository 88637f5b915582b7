#include "MixOp.h"

#include <algorithm>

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
inline uint32_t div255(uint32_t x)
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
struct AddCh {
    static uint32_t apply(uint32_t l, uint32_t u, int) { return std::min(l + u, 255u); }
};
struct SubCh {
    static uint32_t apply(uint32_t l, uint32_t u, int) { return l > u ? l - u : 0; }
};
struct MulCh {
    static uint32_t apply(uint32_t l, uint32_t u, int) { return div255(l * u); }
};
struct DivCh {
    static uint32_t apply(uint32_t l, uint32_t u, int) { return u == 0 ? l : l / u; }
};
struct DiffCh {
    static uint32_t apply(uint32_t l, uint32_t u, int) { return l > u ? l - u : u - l; }
};
struct InvertCh {
    static uint32_t apply(uint32_t, uint32_t u, int) { return 255 - u; }
};
struct AndCh {
    static uint32_t apply(uint32_t l, uint32_t u, int) { return l & u; }
};
struct OrCh {
    static uint32_t apply(uint32_t l, uint32_t u, int) { return l | u; }
};
struct XorCh {
    static uint32_t apply(uint32_t l, uint32_t u, int) { return l ^ u; }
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
// red, green, blue, so ties go to red first.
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
    Hsv o{0.0f, mx != 0.0f ? (mx - mn) / mx : 0.0f, mx};
    if (o.s != 0.0f) {
        const float d = mx - mn;
        if (r == mx)
            o.h = (g - b) * 60.0f / d;
        else if (g == mx)
            o.h = (b - r) * 60.0f / d + 120.0f;
        else
            o.h = (r - g) * 60.0f / d + 240.0f;
        if (o.h < 0.0f)
            o.h += 360.0f;
        else if (o.h > 360.0f)
            o.h -= 360.0f;
    }
    return o;
}

// Back to 0x00RRGGBB, each channel truncated after * 255.
inline uint32_t fromHsv(float h, float s, float v)
{
    float r = v, g = v, b = v;
    if (s != 0.0f) {
        if (h == 360.0f)
            h = 0.0f;
        const float f6 = h / 60.0f;
        const int i = int(f6);
        const float f = f6 - float(i);
        const float p = (1.0f - s) * v;
        const float q = (1.0f - s * f) * v;
        const float t = (1.0f - s * (1.0f - f)) * v;
        switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    return uint32_t(r * 255.0f) << 16 | uint32_t(g * 255.0f) << 8 | uint32_t(b * 255.0f);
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

// The image mix. The transparency weight f applies to every byte, alpha
// included; the mask pulls the colour back toward L by k / 256.
template <class Op, bool HasMask, bool Weighted>
void mixRun(uint32_t* out, const uint32_t* lower, const uint32_t* upper, const uint8_t* mask, int64_t count, int f)
{
    const uint32_t wMix = uint32_t(256 - f), wLower = uint32_t(f);
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t L = lower[i], U = upper[i];
        const uint32_t M = Op::template rgb<false>(L, U);
        uint32_t a = U >> 24;
        int32_t r[3] = {int32_t(chan(M, 0)), int32_t(chan(M, 8)), int32_t(chan(M, 16))};
        if (HasMask) {
            const uint32_t m = mask[i];
            // 256 for m = 0, which turns the colour into L exactly.
            const int32_t k = int32_t(div255((255 - m) * 256));
            for (int c = 0; c < 3; ++c)
                r[c] += (int32_t(chan(L, 8 * c)) - r[c]) * k >> 8;
            a = m == 0 ? L >> 24 : a;
        }
        uint32_t o = 0;
        if (Weighted) {
            for (int c = 0; c < 3; ++c)
                o |= (wMix * uint32_t(r[c]) + wLower * chan(L, 8 * c)) >> 8 << (8 * c);
            o |= (wMix * a + wLower * (L >> 24)) >> 8 << 24;
        } else {
            o = uint32_t(r[0]) | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | a << 24;
        }
        out[i] = o;
    }
}

// The colour mixes: H = 255 - ((255 - f) * a' >> 8) is the weight of L
// (0..256), with the upper alpha a stretched so that 255 counts as 256.
template <class Op, bool WithAlpha>
void mixColorsRun(uint32_t* out, const uint32_t* lower, const uint32_t* upper, int64_t count, int f)
{
    for (int64_t i = 0; i < count; ++i) {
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
    MixRunFn mix[2][2];  // [has mask][weighted]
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
    kernelsOf<PerChannel<NormalCh>>(),  kernelsOf<PerChannel<AddCh>>(),     kernelsOf<PerChannel<SubCh>>(),
    kernelsOf<PerChannel<MulCh>>(),     kernelsOf<PerChannel<DivCh>>(),     kernelsOf<PerChannel<DiffCh>>(),
    kernelsOf<PickOp<true>>(),          kernelsOf<PickOp<false>>(),         kernelsOf<HsvOp<mixop::Color>>(),
    kernelsOf<HsvOp<mixop::Hue>>(),     kernelsOf<HsvOp<mixop::Saturation>>(), kernelsOf<HsvOp<mixop::Value>>(),
    kernelsOf<PerChannel<InvertCh>>(),  kernelsOf<PerChannel<AndCh>>(),     kernelsOf<PerChannel<OrCh>>(),
    kernelsOf<PerChannel<XorCh>>(),     kernelsOf<PerChannel<TakeCh<16>>>(), kernelsOf<PerChannel<TakeCh<8>>>(),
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
