/*
 * Shifts each colour channel by a signed amount through three lookup tables that apply builds
 * afresh on every call. Edited settings pass through one parameter table shared by all instances:
 * paramTable fills it and applyParamTable reads it back by index, so they must run in that order.
 */
#include "FxRGB.h"

#include "FxToneTables.h"

namespace {

EffectParamTable g_table;

}  // namespace

FxRGB::FxRGB()
{
    initParams();
}

void FxRGB::exportParams(GParamSet& params) const
{
    params.setInt("Red", red);
    params.setInt("Green", green);
    params.setInt("Blue", blue);
}

void FxRGB::importParams(const GParamSet& params)
{
    int v = 0;
    if (params.getInt("Red", v))
        red = v;
    if (params.getInt("Green", v))
        green = v;
    if (params.getInt("Blue", v))
        blue = v;
}

void FxRGB::setDefaults()
{
    red = green = blue = 0;
}

void FxRGB::loadPreset(int n)
{
    if (n == 0) {
        red = 77;
        green = 10;
        blue = -148;
    }
}

EffectParamTable* FxRGB::paramTable()
{
    char name[EffectParamTable::kNameSize];
    g_table.begin(id());
    // Row order matters: applyParamTable takes rows 0, 1 and 2 as red, green and blue.
    for (int stringId : {49960, 49549, 49338}) {
        loadParamName(name, stringId);
        g_table.addInteger(-255, 255, 0, name);
    }
    return &g_table;
}

void FxRGB::applyParamTable()
{
    int32_t* fields[3] = {&red, &green, &blue};
    for (int k = 0; k < 3; ++k) {
        int32_t v = 0;
        if (g_table.integerValue(k, v))
            *fields[k] = v;
    }
}

bool FxRGB::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // Blue comes first here, the reverse of the parameter rows.
    const int32_t shifts[3] = {fx::clampInt(blue, -255, 255), fx::clampInt(green, -255, 255),
                               fx::clampInt(red, -255, 255)};
    uint8_t tables[3][256];
    // With a shift of 77, entry 200 gives 277 and is stored as 255; with -148, entry 100 gives -48
    // and is stored as 0.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            tables[c][i] = uint8_t(fx::clampInt(i + shifts[c], 0, 255));
    fx::mapColoursWithProgress(*this, area, target, source, mask,
                               [&](uint32_t s) { return fx::mapBytes(tables[0], tables[1], tables[2], s); });
    return true;
}
