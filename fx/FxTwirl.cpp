/*
 * Computes a twist by walking over the target pixels, turning each position about the centre and
 * fetching the nearest source pixel from there. Working backwards from the target leaves no holes.
 * The parameter table is one static object, which paramTable must have filled before
 * applyParamTable reads slot 0.
 */
#include "FxTwirl.h"

#include <algorithm>

#include "FxSampling.h"
#include "FxTwirlDlg.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxTwirl::FxTwirl()
{
    setPanel(new TFxTwirlDlg(this));
    initParams();
}

// Only colours are written; where the mask is 0 they are the source's own.
bool FxTwirl::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int f = std::clamp(factor, -500, 500);
    // Factor 0 still leaves the slight twist 10 sqrt(r) / 100000.
    const double k = f != 0 ? -2500.0 / f : 100000.0;
    const int w = target.width(), h = target.height();
    // The centre in whole pixels; the twist ends at the inscribed radius rm.
    const int cx = w / 2, cy = h / 2, rm = std::min(cx, cy);
    const double pi = 3.14159265358979323846;
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        for (int x = area.left; x < area.right; ++x) {
            // One index serves mask, source and target, so their widths must agree.
            const int64_t i = int64_t(y) * w + x;
            const int m = mask ? mask->pixels()[i] : 255;
            uint32_t colour = source.argb()[i] & 0xFFFFFFu;
            if (m != 0) {
                const double dx = double(cx) - x, dy = double(cy) - y;
                const double r = std::sqrt(dx * dx + dy * dy);
                // The angle in radians before the fade: factor -20 gives k = 125, so at r = 100 it
                // is 10 * 10 / 125 = 0.8.
                double a = 10 * std::sqrt(r) / k;
                if (r <= rm && rm > 0) {
                    // The fade is 1 at the centre, 0.5 at half of rm and 0 at rm. The test on rm
                    // avoids a division by zero in pictures one pixel wide or high.
                    const double c = std::cos(r / rm * pi / 2);
                    // The mask scales the angle and does not blend colours: 128 twists about half
                    // as far.
                    a = m * a * (c * c) / 255;
                }
                double theta;
                if (x != cx) {
                    // atan covers the right half plane only, hence pi is added on the left; the
                    // column x == cx would divide by zero and is handled apart.
                    theta = std::atan(dy / dx) + a;
                    if (x < cx)
                        theta += pi;
                } else {
                    theta = y > cy ? a + pi / 2 : a - pi / 2;
                }
                int sx = 0, sy = 0;
                // From rm outwards, or where no sample is found, the pixel keeps its own source
                // colour.
                if (r < rm && fx::nearestSample(cx + r * std::cos(theta), cy + r * std::sin(theta), w, h, sx, sy))
                    colour = source.argb()[int64_t(sy) * w + sx] & 0xFFFFFFu;
            }
            target.argb()[i] = (target.argb()[i] & 0xFF000000u) | colour;
        }
    });
}

EffectParamTable* FxTwirl::paramTable()
{
    EffectParamTable& table = descriptorTable();
    char name[EffectParamTable::kNameSize];
    table.begin(id());
    loadParamName(name, 49392);
    table.addInteger(-500, 500, 0, name);
    return &table;
}

void FxTwirl::applyParamTable()
{
    descriptorTable().integerValue(0, factor);
}

void FxTwirl::exportParams(GParamSet& params) const
{
    params.setInt("Factor", factor);
}

void FxTwirl::importParams(const GParamSet& params)
{
    params.getInt("Factor", factor);
}

void FxTwirl::setDefaults()
{
    factor = -20;
}
