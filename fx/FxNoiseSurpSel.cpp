/*
 * Smooths each channel using only those neighbours whose value is close to the pixel's own, so
 * values across a strong edge are left out of the choice. apply collects the accepted values per
 * channel, and pick sorts them and takes one near the middle. The channels are judged apart, so
 * the result can combine values of different neighbours. strength sets the tolerance and
 * highQuality the window; both come through the shared static table, importParams or a preset.
 */
#include "FxNoiseSurpSel.h"

#include <algorithm>
#include <vector>

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

void sortList(uint8_t* v, int n)
{
    for (int i = 0; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j)
            if (v[j] < v[i])
                std::swap(v[i], v[j]);
}

// Expects n of at least 1 and reorders v. For n = 9 it returns v[5], for n = 2 v[1]; n = 1 needs
// its own case because (1 + 1) / 2 would index past the only value.
uint8_t pick(uint8_t* v, int n)
{
    sortList(v, n);
    return n > 1 ? v[(n + 1) / 2] : v[0];
}

}  // namespace

FxNoiseSurpSel::FxNoiseSurpSel()
{
    initParams();
}

bool FxNoiseSurpSel::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                           const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // strength x 128 overflows for large stored strengths.
    const int limited = strength < 1 ? 1 : strength > 100 ? 100 : strength;
    // A strength of 60 gives a tolerance of 76, and 100 gives 128.
    const int c = limited * 128 / 100;
    const int r = highQuality ? 2 : 1;
    const int w = target.width();
    const int h = target.height();
    const uint32_t* src = source.argb();
    std::vector<uint32_t> copy;
    // Neighbours must be read unfiltered, so in-place work reads from a copy.
    if (target.argb() == source.argb()) {
        copy.assign(src, src + int64_t(w) * h);
        src = copy.data();
    }
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        // 25 entries hold the full 5 x 5 window.
        uint8_t red[25], green[25], blue[25];
        uint32_t* out = target.argb() + int64_t(y) * w;
        const uint8_t* m = mask ? mask->pixels() + int64_t(y) * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t s = src[int64_t(y) * w + x];
            uint32_t rgb = s & 0xFFFFFFu;
            if (!m || m[x]) {
                const int sr = int(s >> 16 & 0xFF), sg = int(s >> 8 & 0xFF), sb = int(s & 0xFF);
                int nr = 0, ng = 0, nb = 0;
                for (int dy = -r; dy <= r; ++dy) {
                    const int yy = std::clamp(y + dy, 0, h - 1);
                    for (int dx = -r; dx <= r; ++dx) {
                        const uint32_t p = src[int64_t(yy) * w + std::clamp(x + dx, 0, w - 1)];
                        const int pr = int(p >> 16 & 0xFF), pg = int(p >> 8 & 0xFF), pb = int(p & 0xFF);
                        // The pixel itself differs by 0 and is always accepted, so each list has
                        // at least one entry when pick reads it.
                        if (std::abs(sr - pr) <= c)
                            red[nr++] = uint8_t(pr);
                        if (std::abs(sg - pg) <= c)
                            green[ng++] = uint8_t(pg);
                        if (std::abs(sb - pb) <= c)
                            blue[nb++] = uint8_t(pb);
                    }
                }
                rgb = uint32_t(pick(red, nr)) << 16 | uint32_t(pick(green, ng)) << 8 | pick(blue, nb);
            }
            out[x] = (out[x] & 0xFF000000u) | rgb;
        }
    });
}

EffectParamTable* FxNoiseSurpSel::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(1, 100, 60, "Wirkung");
    table.addBoolean(false, "Sehr stark");
    return &table;
}

void FxNoiseSurpSel::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, strength);
    table.booleanValue(1, highQuality);
}

void FxNoiseSurpSel::exportParams(GParamSet& params) const
{
    params.setInt("Amount", strength);
    params.setBool("HQ", highQuality);
}

void FxNoiseSurpSel::importParams(const GParamSet& params)
{
    params.getInt("Amount", strength);
    params.getBool("HQ", highQuality);
}

void FxNoiseSurpSel::setDefaults()
{
    strength = 60;
    highQuality = false;
}

void FxNoiseSurpSel::loadPreset(int n)
{
    if (n != 0)
        return;
    strength = 88;
    highQuality = true;
}
