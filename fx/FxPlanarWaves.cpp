#include "FxPlanarWaves.h"

#include <algorithm>

#include "FxSampling.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

// An index taken modulo n into 0..n - 1, negative ones too (-1 gives n - 1).
int wrapIndex(int64_t i, int n)
{
    i %= n;
    return int(i < 0 ? i + n : i);
}

}  // namespace

FxPlanarWaves::FxPlanarWaves()
{
    initParams();
}

// Where the mask is 0 the source pixel is copied whole. HQ on writes only
// colours; HQ off whole pixels (transparent black for Border 0 outside).
bool FxPlanarWaves::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                          const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int w = target.width(), h = target.height();
    const double pi = 3.14159265358979323846;
    // Amplitudes in pixels, wave lengths in degrees per pixel, phases in
    // radians. With the limits a shift stays below 0.64 of the picture's side,
    // so every sample position truncates into the int64 range.
    const double ax = std::clamp(horzAmplitude, 0, 100) * 0.01 * w;
    const double ay = std::clamp(vertAmplitude, 0, 100) * 0.01 * h;
    const double degX = std::clamp(horzWaves, 0, 100) * 90.0 / h;
    const double degY = std::clamp(vertWaves, 0, 100) * 90.0 / w;
    const double px = std::clamp(horzPhase, 0, 100) * 0.01 * 2 * pi;
    const double py = std::clamp(vertPhase, 0, 100) * 0.01 * 2 * pi;
    // The divisor pi / 2 in single precision, as the waves were tuned with it.
    const double quarter = double(1.5707964f);
    // Only Keep reads no pixel outside the picture for an unknown value.
    const int mode = border == Black || border == Wrap ? border : Keep;
    const bool hq = highQuality;
    const uint32_t* in = source.argb();
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        const double rowShift = std::sin(y * degX * pi / 180 + px) / quarter * ax;
        for (int x = area.left; x < area.right; ++x) {
            const int64_t i = int64_t(y) * w + x;
            const int m = mask ? mask->pixels()[i] : 255;
            uint32_t& out = target.argb()[i];
            if (m == 0) {
                out = in[i];
                continue;
            }
            const double sx = x + rowShift * (m / 255.0);
            const double sy = y + std::sin(x * degY * pi / 180 + py) / quarter * ay * (m / 255.0);
            if (!hq) {
                int xi = 0, yi = 0;
                if (fx::nearestSample(sx, sy, w, h, xi, yi))
                    out = in[int64_t(yi) * w + xi];
                else if (mode == Black)
                    out = 0;
                else if (mode == Wrap)
                    out = in[int64_t(wrapIndex(int64_t(sy), h)) * w + wrapIndex(int64_t(sx), w)];
                else
                    out = in[i];
                continue;
            }
            uint32_t colour;
            if (mode == Keep) {
                colour = fx::clampedBilinear(source, sx, sy, x, y);
            } else {
                int64_t x0, y0;
                double wx, wy;
                fx::truncatedAxis(sx, x0, wx);
                fx::truncatedAxis(sy, y0, wy);
                // Black: a neighbour outside reads 0 in every channel.
                auto at = [&](int64_t px, int64_t py) -> uint32_t {
                    if (mode == Wrap)
                        return in[int64_t(wrapIndex(py, h)) * w + wrapIndex(px, w)];
                    return px >= 0 && px < w && py >= 0 && py < h ? in[py * w + px] : 0u;
                };
                colour = fx::blendColour(at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1), wx, wy);
            }
            out = (out & 0xFF000000u) | colour;
        }
    });
}

EffectParamTable* FxPlanarWaves::paramTable()
{
    EffectParamTable& table = descriptorTable();
    char name[EffectParamTable::kNameSize];
    table.begin(id());
    const int names[6] = {49593, 49594, 49595, 50141, 50142, 50143};
    const int values[6] = {30, 2, 0, 30, 2, 0};
    for (int k = 0; k < 6; ++k) {
        loadParamName(name, names[k]);
        table.addInteger(0, 100, values[k], name);
    }
    loadParamName(name, 49577);
    table.addBoolean(true, name);
    loadParamName(name, 49763);
    table.addInteger(0, 2, 0, name);
    return &table;
}

void FxPlanarWaves::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, horzWaves);
    table.integerValue(1, horzAmplitude);
    table.integerValue(2, horzPhase);
    table.integerValue(3, vertWaves);
    table.integerValue(4, vertAmplitude);
    table.integerValue(5, vertPhase);
    table.booleanValue(6, highQuality);
    table.integerValue(7, border);
}

void FxPlanarWaves::exportParams(GParamSet& params) const
{
    params.setInt("HWL", horzWaves);
    params.setInt("VWL", vertWaves);
    params.setInt("HA", horzAmplitude);
    params.setInt("VA", vertAmplitude);
    params.setInt("HOffset", horzPhase);
    params.setInt("VOffset", vertPhase);
    params.setInt("Border", border);
    params.setBool("HQ", highQuality);
}

void FxPlanarWaves::importParams(const GParamSet& params)
{
    params.getInt("HWL", horzWaves);
    params.getInt("VWL", vertWaves);
    params.getInt("HA", horzAmplitude);
    params.getInt("VA", vertAmplitude);
    params.getInt("HOffset", horzPhase);
    params.getInt("VOffset", vertPhase);
    params.getInt("Border", border);
    params.getBool("HQ", highQuality);
}

void FxPlanarWaves::setDefaults()
{
    horzWaves = vertWaves = 30;
    horzAmplitude = vertAmplitude = 2;
    horzPhase = vertPhase = 0;
    border = Black;
    highQuality = true;
}
