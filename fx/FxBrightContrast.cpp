/*
 * Folds contrast, brightness and gamma into a single 256-entry lookup and runs the three colour
 * bytes of a pixel through it. The two member tables are scratch space refilled on every apply, so
 * one object must not run two calls at once. The script side goes through one table shared by all
 * instances: paramTable has to fill it before applyParamTable reads it.
 */
#include "FxBrightContrast.h"

#include "FxBrightContrastDlg.h"
#include "FxToneTables.h"

namespace {

EffectParamTable g_table;

}  // namespace

FxBrightContrast::FxBrightContrast()
{
    setPanel(new TFxBrightContrastDlg(this));
    initParams();
}

void FxBrightContrast::exportParams(GParamSet& params) const
{
    params.setInt("Brightness", brightness);
    params.setInt("Contrast", contrast);
    params.setFloat("Gamma", gamma);
}

void FxBrightContrast::importParams(const GParamSet& params)
{
    int v = 0;
    if (params.getInt("Brightness", v))
        brightness = v;
    if (params.getInt("Contrast", v))
        contrast = v;
    float g = 0.0f;
    if (params.getFloat("Gamma", g))
        gamma = g;
}

void FxBrightContrast::setDefaults()
{
    brightness = 0;
    contrast = 0;
    gamma = 1.0f;
}

void FxBrightContrast::loadPreset(int n)
{
    if (n == 0) {
        brightness = 7;
        contrast = 12;
        gamma = 1.83f;
    } else if (n == 1) {
        brightness = 0;
        contrast = 0;
        gamma = 1.5f;
    }
}

EffectParamTable* FxBrightContrast::paramTable()
{
    char name[EffectParamTable::kNameSize];
    g_table.begin(id());
    loadParamName(name, 49648);
    g_table.addInteger(-127, 128, 0, name);
    loadParamName(name, 49556);
    g_table.addInteger(-255, 255, 0, name);
    loadParamName(name, 49524);
    g_table.addInteger(0, 250, 100, name);
    return &g_table;
}

void FxBrightContrast::applyParamTable()
{
    // The indexes follow the order of the add calls in paramTable: 0 is contrast, 1 brightness, 2
    // gamma.
    int32_t v = 0;
    if (g_table.integerValue(1, v))
        brightness = v;
    if (g_table.integerValue(0, v))
        contrast = v;
    // The table holds gamma in hundredths, so 183 becomes 1.83; its range starts at 0, hence the
    // floor of 0.25.
    if (g_table.integerValue(2, v)) {
        gamma = float(double(v) * 0.01);
        if (gamma < 0.25f)
            gamma = 0.25f;
    }
}

bool FxBrightContrast::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                             const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int32_t b = fx::clampInt(brightness, -255, 255);
    int32_t c = fx::clampInt(contrast, -128, 128);
    // Negative contrast narrows the output: -28 asks for a ramp from 28 to 228, and -128 for a
    // flat 128.
    if (c < 0) {
        fx::fillRamp(m_level, 0, 255, -c, c + 256);
    } else {
        // At 128 the ramp's start would pass its end (128 to 127). With 12, levels 0 to 11 become
        // 0, levels 244 to 255 become 255, and the ramp covers 12 to 243.
        if (c > 127)
            c = 127;
        for (int k = 0; k < c; ++k)
            m_level[k] = 0;
        fx::fillRamp(m_level, c, 255 - c, 0, 255);
        for (int k = 256 - c; k < 256; ++k)
            m_level[k] = 255;
    }
    // The clamp also keeps each level a valid index into m_gamma.
    for (int32_t& e : m_level)
        e = fx::clampInt(e + b, 0, 255);
    fx::fillGammaTable(m_gamma, gamma);
    uint8_t lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = uint8_t(m_gamma[m_level[i]] & 0xFF);

    fx::mapColoursWithProgress(*this, area, target, source, mask,
                               [&lut](uint32_t s) { return fx::mapBytes(lut, lut, lut, s); });
    return true;
}
