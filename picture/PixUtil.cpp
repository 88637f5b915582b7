/*
 * Converts colours between RGB and HSV, in floats or in integers, and packs them into 24-bit
 * values. Both HSV-to-RGB functions split the wheel into six sectors of 60 degrees and pass the
 * hue through wheelHue first, so the sector is always 0..5. Nothing here keeps state.
 */
#include "PixUtil.h"

namespace {

// Hues outside the wheel would select no sector; they count as red.
inline float wheelHue(float h)
{
    return (h >= 0.0f && h < 360.0f) ? h : 0.0f;
}

inline uint32_t packBytes(int32_t r, int32_t g, int32_t b)
{
    // The parts are added, not masked, so a channel above 255 would carry into the next one.
    return uint32_t(r) + uint32_t(g) * 256u + uint32_t(b) * 65536u;
}

}  // namespace

void rgbToHsv(float r, float g, float b, float& h, float& s, float& v)
{
    float mx = r, mn = r;
    if (g > mx)
        mx = g;
    if (b > mx)
        mx = b;
    if (g < mn)
        mn = g;
    if (b < mn)
        mn = b;
    v = mx;
    s = mx != 0.0f ? (mx - mn) / mx : 0.0f;
    // Greys and black leave here with hue 0, which also keeps the divisions by d below from
    // dividing by zero.
    if (s == 0.0f) {
        h = 0.0f;
        return;
    }
    const float d = mx - mn;
    if (r == mx)
        h = (g - b) * 60.0f / d;
    else if (g == mx)
        h = (b - r) * 60.0f / d + 120.0f;
    else
        h = (r - g) * 60.0f / d + 240.0f;
    // Red as maximum with more blue than green gives a negative hue: (1, 0, 0.5) yields -30,
    // stored as 330.
    if (h < 0.0f)
        h += 360.0f;
    else if (h > 360.0f)
        h -= 360.0f;
}

void hsvToRgb(float h, float s, float v, float& r, float& g, float& b)
{
    if (s == 0.0f) {
        r = g = b = v;
        return;
    }
    h = wheelHue(h);
    const float f6 = h == 0.0f ? 0.0f : h / 60.0f;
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

uint32_t hsvToPackedColor(float h, float s, float v)
{
    const int32_t V = int32_t(v * 255.0f);
    const int32_t S = int32_t(s * 255.0f);
    if (S == 0)
        return packBytes(V, V, V);
    const int32_t H = int32_t(wheelHue(h) * 255.0f);
    // The hue in 1/255 degrees folded into the wheel, then in 1/255 sectors.
    const int32_t k = (H % 91800) / 60;
    // For h = 90 and full s and v, H is 22950 and k 382, so sector is 1 and frac 127; q becomes
    // 128 and the result is (128, 255, 0).
    const int32_t sector = k / 255;
    const int32_t frac = k % 255;
    const int32_t p = V * (255 - S) / 255;
    const int32_t q = V * (255 - S * frac / 255) / 255;
    const int32_t t = V * (255 - S * (255 - frac) / 255) / 255;
    switch (sector) {
    case 0: return packBytes(V, t, p);
    case 1: return packBytes(q, V, p);
    case 2: return packBytes(p, V, t);
    case 3: return packBytes(p, q, V);
    case 4: return packBytes(t, p, V);
    default: return packBytes(V, p, q);
    }
}

uint32_t packColor(float r, float g, float b)
{
    // Adding 0.5 before truncation rounds to nearest: 0.5 gives 128, where hsvToPackedColor
    // truncates to 127.
    return packBytes(int32_t(r * 255.0f + 0.5f), int32_t(g * 255.0f + 0.5f), int32_t(b * 255.0f + 0.5f));
}

void unpackColor(uint32_t colour, float& r, float& g, float& b)
{
    const float scale = 1.0f / 255.0f;
    r = float(colour & 0xFF) * scale;
    g = float((colour >> 8) & 0xFF) * scale;
    b = float((colour >> 16) & 0xFF) * scale;
}
