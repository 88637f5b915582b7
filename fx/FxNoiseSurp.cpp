/*
 * Replaces a pixel by a value from its sorted 3 x 3 neighbourhood when the two differ by more than
 * a threshold. apply first makes sure that it reads unmodified pixels, then goes through the area
 * row by row, sorting each channel by itself but deciding for all three at once. strength sets the
 * threshold and reaches apply unlimited, whether from the shared static table, from importParams
 * or from a preset.
 */
#include "FxNoiseSurp.h"

#include <algorithm>
#include <vector>

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

// The simple exchange sort of a tiny list.
void sortList(uint8_t* v, int n)
{
    // After pass i, v[i] holds the smallest of the values from i on.
    for (int i = 0; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j)
            if (v[j] < v[i])
                std::swap(v[i], v[j]);
}

}  // namespace

FxNoiseSurp::FxNoiseSurp()
{
    initParams();
}

bool FxNoiseSurp::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                        const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // In 64 bits: 101 - strength is defined for every stored strength.
    const int64_t t = 101 - int64_t(strength);
    const int w = target.width();
    const int h = target.height();
    const uint32_t* src = source.argb();
    std::vector<uint32_t> copy;
    // Working in place would read rows that are already filtered, so the neighbours then come from
    // a copy of the whole picture.
    if (target.argb() == source.argb()) {
        copy.assign(src, src + int64_t(w) * h);
        src = copy.data();
    }
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        uint8_t red[9], green[9], blue[9];
        uint32_t* out = target.argb() + int64_t(y) * w;
        const uint8_t* m = mask ? mask->pixels() + int64_t(y) * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t s = src[int64_t(y) * w + x];
            uint32_t rgb = s & 0xFFFFFFu;
            if (!m || m[x]) {
                int k = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    const int yy = std::clamp(y + dy, 0, h - 1);
                    for (int dx = -1; dx <= 1; ++dx) {
                        const uint32_t p = src[int64_t(yy) * w + std::clamp(x + dx, 0, w - 1)];
                        red[k] = uint8_t(p >> 16);
                        green[k] = uint8_t(p >> 8);
                        blue[k] = uint8_t(p);
                        ++k;
                    }
                }
                sortList(red, 9);
                sortList(green, 9);
                sortList(blue, 9);
                const int dr = std::abs(int(s >> 16 & 0xFF) - red[5]);
                const int dg = std::abs(int(s >> 8 & 0xFF) - green[5]);
                const int db = std::abs(int(s & 0xFF) - blue[5]);
                // The largest of the three differences decides, and it must exceed t: with
                // strength 80, t is 21, so 22 replaces the pixel and 21 leaves it.
                if (std::max({dr, dg, db}) - t > 0)
                    rgb = uint32_t(red[5]) << 16 | uint32_t(green[5]) << 8 | blue[5];
            }
            // The target keeps its own alpha; an unselected pixel still gets the source's colour.
            out[x] = (out[x] & 0xFF000000u) | rgb;
        }
    });
}

EffectParamTable* FxNoiseSurp::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(1, 100, 80, "Stärke");
    return &table;
}

void FxNoiseSurp::applyParamTable()
{
    descriptorTable().integerValue(0, strength);
}

void FxNoiseSurp::exportParams(GParamSet& params) const
{
    params.setInt("Amount", strength);
}

void FxNoiseSurp::importParams(const GParamSet& params)
{
    params.getInt("Amount", strength);
}

void FxNoiseSurp::setDefaults()
{
    strength = 80;
}

void FxNoiseSurp::loadPreset(int n)
{
    if (n == 0)
        strength = 100;
}
