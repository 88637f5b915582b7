/*
 * Bends the picture along rays from its centre. apply works backwards: for each target pixel it
 * finds the direction and distance from the centre, computes the distance to sample at, and reads
 * the source there with bilinear weights or the background colour. As it reads at other places
 * than it writes, target and source need separate pixels.
 */
#include "FxBarrelPin.h"

#include <algorithm>

#include "FxBarrelPinDlg.h"
#include "FxSampling.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxBarrelPin::FxBarrelPin()
{
    setPanel(new TFxBarrelPinDlg(this));
    initParams();
}

// All four bytes are written; where the mask is 0 they are the source pixel.
bool FxBarrelPin::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                        const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // f stays within about -0.133 to 0.133, so the factor (1 - f) + f * rho * rho is positive at
    // the centre and f = 0 leaves each distance unchanged.
    const double f = std::clamp(value, -100, 100) / 750.0;
    const int w = target.width(), h = target.height();
    const double cx = w * 0.5, cy = h * 0.5;
    // The half diagonal maps the corners inside for a barrel with
    // AvoidBorders and lets a pincushion without it reach them; otherwise
    // the inscribed radius.
    const bool diagonal = avoidBorders ? f > 0 : f < 0;
    double bigR = diagonal ? std::sqrt(cx * cx + cy * cy) : std::min(w, h) * 0.5;
    // Only a picture without width or height gets here with 0; the 1 keeps the division for rho
    // defined.
    if (bigR == 0)
        bigR = 1;
    const uint32_t p = (uint32_t(color) & 0xFFFFFFu) | 0xFF000000u;
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        for (int x = area.left; x < area.right; ++x) {
            const int64_t i = int64_t(y) * w + x;
            if (mask && mask->pixels()[i] == 0) {
                target.argb()[i] = source.argb()[i];
                continue;
            }
            double r, ux, uy;
            fx::radialDirection(x, y, cx, cy, r, ux, uy);
            const double rho = r / bigR;
            // At rho = 1 the distance is kept whatever f is. With value 100, bigR = 300 and r =
            // 150, rho is 0.5, the factor 0.9 and the sample lies at 135, so the middle looks
            // enlarged; beyond rho = 1 a positive f samples farther out than r.
            const double r2 = bigR * rho * ((1 - f) + f * (rho * rho));
            target.argb()[i] = fx::backgroundBilinear(source, cx + r2 * ux, cy + r2 * uy, p);
        }
    });
}

EffectParamTable* FxBarrelPin::paramTable()
{
    EffectParamTable& table = descriptorTable();
    char name[EffectParamTable::kNameSize];
    table.begin(id());
    loadParamName(name, 50195);
    table.addInteger(-100, 100, 0, name);
    loadParamName(name, 49632);
    table.addBoolean(false, name);
    return &table;
}

// The table has no colour row: a scripted step uses white.
void FxBarrelPin::applyParamTable()
{
    // Row 0 is the strength and row 1 the border switch, in the order paramTable adds them.
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, value);
    table.booleanValue(1, avoidBorders);
    color = 0xFFFFFF;
}

// Unlike the table, the set carries the colour too. importParams looks up the same three keys, so
// a renamed key must change in both.
void FxBarrelPin::exportParams(GParamSet& params) const
{
    params.setInt("Value", value);
    params.setInt("Color", color);
    params.setBool("AvoidBorders", avoidBorders);
}

void FxBarrelPin::importParams(const GParamSet& params)
{
    params.getInt("Value", value);
    params.getInt("Color", color);
    params.getBool("AvoidBorders", avoidBorders);
}

void FxBarrelPin::setDefaults()
{
    value = 0;
    color = 0xFFFFFF;
    avoidBorders = false;
}
