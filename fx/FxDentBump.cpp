/*
 * Warps a disc around the picture's centre by working backwards: for a target pixel, apply takes
 * its distance and direction from the centre, changes only the distance and samples the source
 * there. The constructor attaches a panel whose handlers work on factor and highQuality. The same
 * two fields can also be filled by applyParamTable, from the static table that paramTable must
 * have set up before.
 */
#include "FxDentBump.h"

#include <algorithm>

#include "FxDentBumpDlg.h"
#include "FxSampling.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxDentBump::FxDentBump()
{
    setPanel(new TFxDentBumpDlg(this));
    initParams();
}

// Where the mask is 0 nothing is written. With HQ off, a pixel whose sample
// falls outside the circle or the picture keeps its source colour and takes
// the mask value as alpha.
bool FxDentBump::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                       const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int f = std::clamp(factor, -100, 100);
    const bool hq = highQuality;
    // k in -1..0.625: the share of the arc-sine radius for a bump, the
    // strength of the cosine pull for a dent.
    const double k = f > 0 ? f * 0.00625 : f * 0.01;
    const int w = target.width(), h = target.height();
    const double cx = w * 0.5, cy = h * 0.5, bigR = std::min(w, h) * 0.5;
    const double pi = 3.14159265358979323846;
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        for (int x = area.left; x < area.right; ++x) {
            const int64_t i = int64_t(y) * w + x;
            const int m = mask ? mask->pixels()[i] : 255;
            if (m == 0)
                continue;
            double r, ux, uy;
            fx::radialDirection(x, y, cx, cy, r, ux, uy);
            double r2 = r;
            if (k > 0) {
                double pull = 0;
                if (r <= bigR && bigR > 0) {
                    const double e = r / bigR;
                    // Sampling farther out than r draws the picture inwards. With factor 100 and a
                    // full mask, r at half of bigR gives cos(45 degrees) * 0.625 * 0.5, about
                    // 0.22, so the sample lies 22 percent farther out. The pull is 0 at the centre
                    // and at the rim, so the disc meets its surroundings without a step.
                    pull = std::cos(e * pi / 2) * k * e;
                }
                r2 = r * (1 + m * pull / 255);
            } else {
                const double e = r / bigR;
                // The arc sine is undefined above 1, so pixels beyond the circle keep r2 = r.
                if (e <= 1) {
                    // For e = 0.5 the arc sine is 30 degrees and g a third of bigR: sampling
                    // nearer the centre magnifies it. At e = 1, g equals bigR and the rim stays in
                    // place.
                    const double g = std::asin(e) * (180 / pi) / 90 * bigR;
                    // The mask blends radii, not colours: a mask value of 128 moves the sample
                    // about half the way. A factor of 0 gives r again.
                    r2 = (m * (std::abs(k) * g + (1 - std::abs(k)) * r) + (255 - m) * r) / 255;
                }
            }
            const double sx = cx + r2 * ux, sy = cy + r2 * uy;
            uint32_t& out = target.argb()[i];
            if (hq) {
                // Only the colour changes here, whereas the nearest-pixel branch below copies the
                // whole source pixel with its alpha.
                out = (out & 0xFF000000u) | fx::clampedBilinear(source, sx, sy, x, y);
                continue;
            }
            int xi = 0, yi = 0;
            if (r2 >= bigR || !fx::nearestSample(sx, sy, w, h, xi, yi))
                out = uint32_t(m) << 24 | (source.argb()[i] & 0xFFFFFFu);
            else
                out = source.argb()[int64_t(yi) * w + xi];
        }
    });
}

EffectParamTable* FxDentBump::paramTable()
{
    EffectParamTable& table = descriptorTable();
    char name[EffectParamTable::kNameSize];
    table.begin(id());
    loadParamName(name, 49369);
    table.addInteger(-100, 100, 0, name);
    loadParamName(name, 49577);
    table.addBoolean(true, name);
    return &table;
}

void FxDentBump::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, factor);
    table.booleanValue(1, highQuality);
}

void FxDentBump::exportParams(GParamSet& params) const
{
    params.setInt("Faktor", factor);
    params.setBool("HQ", highQuality);
}

void FxDentBump::importParams(const GParamSet& params)
{
    params.getInt("Faktor", factor);
    params.getBool("HQ", highQuality);
}

void FxDentBump::setDefaults()
{
    factor = 0;
    highQuality = true;
}

void FxDentBump::loadPreset(int n)
{
    if (n != 0)
        return;
    // This makes k -0.92, a bump close to full strength; preset numbers other than 0 leave the
    // settings as they are.
    factor = -92;
    highQuality = true;
}
