/*
 * Quantises colours by lookup: apply builds the table from levels on each call and runs all three
 * channels through it. levels is stored unlimited; buildTable brings it into range.
 */
#include "FxPosterize.h"

#include "FxToneTables.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxPosterize::FxPosterize()
{
    initParams();
}

GString FxPosterize::name() const
{
    return LoadRStrG(49913);
}

void FxPosterize::buildTable(int n, uint8_t table[256])
{
    n = n < 2 ? 2 : n > 256 ? 256 : n;
    const int step = 255 / (n - 1);
    // k stretches 0..255 to 0..255 + step in 16.16 fixed point, so that rounding down to a
    // multiple of step also leaves the top level a range of inputs. For n = 2, k is 131072: 127
    // becomes 254 and then 0, 128 becomes 256 and then 255.
    const int k = ((step + 255) * 65536) / 255;
    for (int i = 0; i < 256; ++i) {
        int v = (i * k) >> 16;
        v -= v % step;
        // The stretched value can pass 255: with n = 2, an input of 255 becomes 510.
        table[i] = uint8_t(v > 255 ? 255 : v);
    }
}

bool FxPosterize::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                        const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    uint8_t table[256];
    buildTable(levels, table);
    return fx::mapColoursWithProgress(*this, area, target, source, mask, [&](uint32_t c) {
        return uint32_t(table[c & 0xFF]) | uint32_t(table[(c >> 8) & 0xFF]) << 8 |
               uint32_t(table[(c >> 16) & 0xFF]) << 16;
    });
}

EffectParamTable* FxPosterize::paramTable()
{
    EffectParamTable& table = descriptorTable();
    char name[EffectParamTable::kNameSize];
    table.begin(id());
    loadParamName(name, 49677);
    table.addInteger(2, 256, 3, name);
    return &table;
}

void FxPosterize::applyParamTable()
{
    descriptorTable().integerValue(0, levels);
}

void FxPosterize::exportParams(GParamSet& params) const
{
    params.setInt("Levels", levels);
}

void FxPosterize::importParams(const GParamSet& params)
{
    params.getInt("Levels", levels);
}

void FxPosterize::setDefaults()
{
    levels = 3;
}

void FxPosterize::loadPreset(int n)
{
    if (n == 0)
        levels = 3;
}
