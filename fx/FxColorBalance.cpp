/*
 * Turns the nine amounts into one lookup table per channel and maps the pixels through them. The
 * constructor prepares the range weights once, while apply rebuilds the channel tables on each
 * call, so one object must not run two calls at once. With keepBrightness set, each mapped colour
 * is afterwards brought back to the value (V) of the original pixel.
 */
#include "FxColorBalance.h"

#include <cstdlib>

#include "FxToneTables.h"
#include "PixUtil.h"

// Rows follow the Range enum and columns the channel order of amounts; export and import share
// these names, so a renamed key no longer finds values stored under the old one.
const char* const FxColorBalance::kKeys[3][3] = {
    {"LowRed", "LowGreen", "LowBlue"},
    {"MedRed", "MedGreen", "MedBlue"},
    {"HighRed", "HighGreen", "HighBlue"},
};

FxColorBalance::FxColorBalance()
{
    // The three weights add up to 255 at every level, which keeps the combined shift within
    // -100..100. Level 64 has 127, 128 and 0; level 128 has 0, 254 and 1.
    for (int i = 0; i < 256; ++i) {
        m_weights[Shadows][i] = fx::clampInt(255 - 2 * i, 0, 255);
        m_weights[Midtones][i] = 255 - std::abs(255 - 2 * i);
        m_weights[Highlights][i] = fx::clampInt(2 * i - 255, 0, 255);
    }
    initParams();
}

bool FxColorBalance::isNeutral() const
{
    for (const auto& range : amounts)
        for (int32_t a : range)
            if (a != 0)
                return false;
    // Keeping the brightness counts as an effect even when all nine amounts are 0.
    return !keepBrightness;
}

void FxColorBalance::exportParams(GParamSet& params) const
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            params.setInt(kKeys[r][c], amounts[r][c]);
    params.setBool("KeepLum", keepBrightness);
}

void FxColorBalance::importParams(const GParamSet& params)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            int v = 0;
            // A key that is not found leaves the current amount alone.
            if (params.getInt(kKeys[r][c], v))
                amounts[r][c] = v;
        }
    bool b = false;
    if (params.getBool("KeepLum", b))
        keepBrightness = b;
}

void FxColorBalance::setDefaults()
{
    for (auto& range : amounts)
        for (int32_t& a : range)
            a = 0;
    keepBrightness = false;
    // The selected range is reset too, although it is not among the exported parameters.
    selectedRange = Shadows;
}

bool FxColorBalance::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                           const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    for (int c = 0; c < 3; ++c) {
        const int32_t low = fx::clampInt(amounts[Shadows][c], -100, 100);
        const int32_t mid = fx::clampInt(amounts[Midtones][c], -100, 100);
        const int32_t high = fx::clampInt(amounts[Highlights][c], -100, 100);
        for (int i = 0; i < 256; ++i) {
            // With only the shadows at 50, level 64 moves by 50 × 127 / 255 = 24, to 88. The
            // division truncates toward zero, so -50 moves it by -24.
            const int32_t shift = (low * m_weights[Shadows][i] + mid * m_weights[Midtones][i] +
                                   high * m_weights[Highlights][i]) / 255;
            m_tables[c][i] = uint8_t(fx::clampInt(i + shift, 0, 255));
        }
    }
    const uint8_t* red = m_tables[0];
    const uint8_t* green = m_tables[1];
    const uint8_t* blue = m_tables[2];
    if (!keepBrightness) {
        // The tables are passed lowest byte first, the reverse of their order in m_tables.
        fx::mapColoursWithProgress(*this, area, target, source, mask,
                                   [=](uint32_t s) { return fx::mapBytes(blue, green, red, s); });
        return true;
    }
    fx::mapColoursWithProgress(*this, area, target, source, mask, [=](uint32_t s) {
        // Both colours read as packed colours (blue first), as the HSB effect does.
        const uint32_t n = fx::mapBytes(blue, green, red, s);
        float x, y, z, h, sat, v, nh, ns, nv;
        unpackColor(s, x, y, z);
        rgbToHsv(x, y, z, h, sat, v);
        unpackColor(n, x, y, z);
        rgbToHsv(x, y, z, nh, ns, nv);
        // Hue and saturation come from the shifted colour, the value from the original. If 200,
        // 100, 50 was shifted to 220, 100, 50, all three are scaled by 200 / 220 and the largest
        // is 200 again.
        hsvToRgb(nh, ns, v, x, y, z);
        return packColor(x, y, z);
    });
    return true;
}
