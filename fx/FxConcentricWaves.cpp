#include "FxConcentricWaves.h"

#include <algorithm>

#include "FxSampling.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxConcentricWaves::FxConcentricWaves()
{
    initParams();
}

// Where the mask is 0 the source pixel is copied whole. HQ on writes only
// colours; HQ off copies whole pixels.
bool FxConcentricWaves::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                              const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // A wave length of 0 would make r / L infinite.
    const double len = std::clamp(wave, 1, 100) * 0.25;
    const double amp = std::clamp(amplitude, 0, 100);
    const bool hq = highQuality;
    const int w = target.width(), h = target.height();
    // Direction and distance come from the centre in whole pixels, the
    // position from the exact centre: for an odd size every sample lies half
    // a pixel right of (or below) the pixel's own place.
    const int cxi = w / 2, cyi = h / 2;
    const double cx = w * 0.5, cy = h * 0.5;
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        for (int x = area.left; x < area.right; ++x) {
            const int64_t i = int64_t(y) * w + x;
            const int m = mask ? mask->pixels()[i] : 255;
            uint32_t& out = target.argb()[i];
            if (m == 0) {
                out = source.argb()[i];
                continue;
            }
            double r, ux, uy;
            fx::radialDirection(x, y, cxi, cyi, r, ux, uy);
            const double r2 = r + m * (amp * std::sin(r / len)) / 255;
            const double sx = cx + r2 * ux, sy = cy + r2 * uy;
            if (hq) {
                out = (out & 0xFF000000u) | fx::clampedBilinear(source, sx, sy, x, y);
                continue;
            }
            int xi = 0, yi = 0;
            out = fx::nearestSample(sx, sy, w, h, xi, yi) ? source.argb()[int64_t(yi) * w + xi] : source.argb()[i];
        }
    });
}

EffectParamTable* FxConcentricWaves::paramTable()
{
    EffectParamTable& table = descriptorTable();
    char name[EffectParamTable::kNameSize];
    table.begin(id());
    loadParamName(name, 50179);
    table.addInteger(1, 100, 20, name);
    loadParamName(name, 49224);
    table.addInteger(1, 100, 10, name);
    loadParamName(name, 49577);
    table.addBoolean(true, name);
    return &table;
}

void FxConcentricWaves::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, wave);
    table.integerValue(1, amplitude);
    table.booleanValue(2, highQuality);
}

void FxConcentricWaves::exportParams(GParamSet& params) const
{
    params.setInt("Wave", wave);
    params.setInt("Amplitude", amplitude);
    params.setBool("HQ", highQuality);
}

void FxConcentricWaves::importParams(const GParamSet& params)
{
    params.getInt("Wave", wave);
    params.getInt("Amplitude", amplitude);
    params.getBool("HQ", highQuality);
}

void FxConcentricWaves::setDefaults()
{
    wave = 20;
    amplitude = 10;
    highQuality = true;
}
