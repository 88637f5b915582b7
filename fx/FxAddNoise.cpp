/*
 * Darkens pixels by noise computed from their position. apply takes the colour from the source and
 * keeps the target's alpha; pixels that the mask or the density leaves out receive the plain
 * source colour. The three public fields are the state in between: the parameter table, the
 * parameter set, the defaults and the preset write them, and apply copies them to locals before
 * the rows run.
 */
#include "FxAddNoise.h"

#include "GSeededNoise.h"

namespace {

// All objects of the class share this table, so applyParamTable reads whatever it holds last,
// whichever object filled it.
EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

// Takes off half the noise and stops at 0, as the unsigned difference would wrap: noise 30 turns
// 100 into 85 and 10 into 0.
uint32_t darken(uint32_t value, uint32_t noise)
{
    const uint32_t half = noise >> 1;
    return value > half ? value - half : 0;
}

}  // namespace

FxAddNoise::FxAddNoise()
{
    initParams();
}

bool FxAddNoise::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                       const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // An amount of 0 or below would make the noise range 0 (a division by
    // zero) or negative.
    const int limited = amount < 1 ? 1 : amount > 100 ? 100 : amount;
    // Amount 50 gives 127, so the remainders below run to 126 and a channel loses at most 63.
    const uint32_t a = uint32_t(limited * 255 / 100);
    const int d = density;
    const bool perChannel = color;
    const GSeededNoise noise(kSeed);
    const int64_t w = target.width();
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        const uint32_t* in = source.argb() + y * w;
        uint32_t* out = target.argb() + y * w;
        const uint8_t* m = mask ? mask->pixels() + y * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            uint32_t c = in[x] & 0xFFFFFFu;
            // Positions wrap at 32 bits on purpose.
            const int pos = int(uint32_t(x) + uint32_t(y) * uint32_t(w));
            // The remainder stays below 100, so a density of 100 takes each pixel the mask lets
            // through.
            if ((!m || m[x]) && int(noise.value(100, pos) % 100) < d) {
                uint32_t nr, ng, nb;
                if (perChannel) {
                    // One draw serves three channels through shifts: with a = 127, v = 0x010203
                    // gives 11, 4 and 1, which darken red by 5, green by 2 and blue by 0.
                    const uint32_t v = noise.value(16777216u, pos);
                    nr = v % a;
                    ng = (v >> 8) % a;
                    nb = (v >> 16) % a;
                } else {
                    nr = ng = nb = noise.value(a, pos);
                }
                c = darken(c >> 16 & 0xFF, nr) << 16 | darken(c >> 8 & 0xFF, ng) << 8 | darken(c & 0xFF, nb);
            }
            out[x] = (out[x] & 0xFF000000u) | c;
        }
    });
}

EffectParamTable* FxAddNoise::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(1, 100, 50, "Stärke");
    table.addInteger(1, 100, 80, "Dichte");
    table.addBoolean(true, "farbiges Rauschen");
    return &table;
}

void FxAddNoise::applyParamTable()
{
    // The indices follow the order in which paramTable adds its rows; reordering them there means
    // changing them here.
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, amount);
    table.integerValue(1, density);
    table.booleanValue(2, color);
}

void FxAddNoise::exportParams(GParamSet& params) const
{
    params.setInt("Amount", amount);
    params.setInt("Density", density);
    params.setBool("Color", color);
}

void FxAddNoise::importParams(const GParamSet& params)
{
    params.getInt("Amount", amount);
    params.getInt("Density", density);
    params.getBool("Color", color);
}

void FxAddNoise::setDefaults()
{
    amount = 50;
    density = 80;
    color = true;
}

void FxAddNoise::loadPreset(int n)
{
    if (n != 0)
        return;
    amount = 40;
    density = 42;
    // The descriptor table's value, whether or not the table was filled yet.
    color = true;
}
