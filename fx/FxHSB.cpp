/*
 * Turns the hue and changes the saturation and brightness of colours by converting them to HSV and
 * back. apply limits the three settings and hands mapColoursWithProgress a function that works on
 * one colour at a time. For editing, paramTable describes the settings in g_table, which all
 * objects of the class share, and applyParamTable reads the values back from it, so paramTable has
 * to run first.
 */
#include "FxHSB.h"

#include "FxToneTables.h"
#include "PixUtil.h"

namespace {

EffectParamTable g_table;

// A negative change scales toward 0, a positive one moves toward 1.
inline float change(float x, float amount)
{
    // Both branches stay within 0..1 for an amount of -100..100: x = 0.5 becomes 0.3 at -40 and
    // 0.7 at 40.
    return amount < 0.0f ? (100.0f + amount) * x * 0.01f : (1.0f - x) * amount * 0.01f + x;
}

}  // namespace

FxHSB::FxHSB()
{
    initParams();
}

void FxHSB::exportParams(GParamSet& params) const
{
    params.setInt("Hue", hue);
    params.setInt("Saturation", saturation);
    params.setInt("Brightness", brightness);
}

void FxHSB::importParams(const GParamSet& params)
{
    int v = 0;
    if (params.getInt("Hue", v))
        hue = v;
    if (params.getInt("Saturation", v))
        saturation = v;
    if (params.getInt("Brightness", v))
        brightness = v;
}

void FxHSB::setDefaults()
{
    hue = saturation = brightness = 0;
}

void FxHSB::loadPreset(int n)
{
    if (n == 0) {
        hue = 107;
        saturation = 0;
        brightness = 0;
    }
}

EffectParamTable* FxHSB::paramTable()
{
    char name[EffectParamTable::kNameSize];
    g_table.begin(id());
    loadParamName(name, 49481);
    g_table.addInteger(0, 360, 0, name);
    loadParamName(name, 49973);
    g_table.addInteger(-100, 100, 0, name);
    loadParamName(name, 49556);
    g_table.addInteger(-100, 100, 0, name);
    return &g_table;
}

void FxHSB::applyParamTable()
{
    // The order has to match the addInteger calls in paramTable, because the values are fetched by
    // position.
    int32_t* fields[3] = {&hue, &saturation, &brightness};
    for (int k = 0; k < 3; ++k) {
        int32_t v = 0;
        if (g_table.integerValue(k, v))
            *fields[k] = v;
    }
}

bool FxHSB::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const float H = float(fx::clampInt(hue, 0, 360));
    const float S = float(fx::clampInt(saturation, -100, 100));
    const float V = float(fx::clampInt(brightness, -100, 100));
    fx::mapColoursWithProgress(*this, area, target, source, mask, [=](uint32_t c) {
        // 0x00RRGGBB read as a packed colour: blue is its first channel.
        float x, y, z, h, s, v;
        unpackColor(c, x, y, z);
        rgbToHsv(x, y, z, h, s, v);
        h += H;
        // H is at most 360, so one subtraction is enough for a hue that started below 360: 300
        // turned by 107 is 407 and becomes 47.
        if (h >= 360.0f)
            h -= 360.0f;
        s = change(s, S);
        v = change(v, V);
        hsvToRgb(h, s, v, x, y, z);
        return packColor(x, y, z);
    });
    return true;
}
