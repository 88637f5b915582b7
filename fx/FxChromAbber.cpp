/*
 * Resamples the three colour bytes of each pixel at slightly different distances from the
 * picture's centre, along the line through the pixel. The sign of value picks which end of the
 * spectrum keeps its place, and the other channels are read closer to the centre. Scripts use one
 * descriptor table shared by all instances, which paramTable fills and applyParamTable then reads.
 */
#include "FxChromAbber.h"

#include <algorithm>

#include "FxChromAbberDlg.h"
#include "FxSampling.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxChromAbber::FxChromAbber()
{
    setPanel(new TFxChromAbberDlg(this));
    initParams();
}

// Only colours are written; where the mask is 0 they are the source's own.
bool FxChromAbber::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                         const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // Full strength is a factor of 0.01: value 100 gives red 1, green 0.99 and blue 0.98, so at a
    // distance of 500 they are read at 500, 495 and 490. No scale exceeds 1, so no channel is read
    // from farther out than the pixel itself.
    const double c = std::clamp(value, -100, 100) * 0.0001;
    // The scale of blue, green and red (the byte order of a pixel): the
    // channel farthest from the sign reads at the distance itself.
    double scale[3];
    if (c >= 0) {
        scale[2] = 1;
        scale[1] = 1 - c;
        scale[0] = 1 - 2 * c;
    } else {
        scale[2] = 1 + 2 * c;
        scale[1] = 1 + c;
        scale[0] = 1;
    }
    const int w = target.width(), h = target.height();
    // A picture with at least one pixel has bigR of 0.5 or more, which keeps the division by it
    // below defined.
    const double cx = w * 0.5, cy = h * 0.5, bigR = std::min(w, h) * 0.5;
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        for (int x = area.left; x < area.right; ++x) {
            const int64_t i = int64_t(y) * w + x;
            uint32_t colour = source.argb()[i] & 0xFFFFFFu;
            // The mask is a switch, not a weight: any non-zero byte applies the effect in full.
            if (!mask || mask->pixels()[i] != 0) {
                double r, ux, uy;
                fx::radialDirection(x, y, cx, cy, r, ux, uy);
                const double rho = r / bigR;
                colour = 0;
                for (int byte = 0; byte < 3; ++byte) {
                    // bigR cancels out, leaving scale × r.
                    const double d = bigR * (scale[byte] * rho);
                    colour |= uint32_t(fx::backgroundBilinearByte(source, byte, cx + d * ux, cy + d * uy, 255))
                              << (8 * byte);
                }
            }
            target.argb()[i] = (target.argb()[i] & 0xFF000000u) | colour;
        }
    });
}

EffectParamTable* FxChromAbber::paramTable()
{
    EffectParamTable& table = descriptorTable();
    char name[EffectParamTable::kNameSize];
    table.begin(id());
    loadParamName(name, 50195);
    table.addInteger(-100, 100, 0, name);
    return &table;
}

void FxChromAbber::applyParamTable()
{
    // Index 0 is the single entry added by paramTable.
    descriptorTable().integerValue(0, value);
}

void FxChromAbber::exportParams(GParamSet& params) const
{
    params.setInt("Value", value);
}

void FxChromAbber::importParams(const GParamSet& params)
{
    params.getInt("Value", value);
}

void FxChromAbber::setDefaults()
{
    value = 0;
}

void FxChromAbber::loadPreset(int n)
{
    // Other preset numbers leave the value as it is.
    if (n == 0)
        value = -100;
}
