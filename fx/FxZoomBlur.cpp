/*
 * Smears each pixel along the ray from the picture's centre, reaching farther towards the corners.
 * apply works out a reach and a direction per pixel and hands the sample positions to the shared
 * fx helpers. For editing, paramTable fills a descriptor table and applyParamTable reads the
 * values back from it.
 */
#include "FxZoomBlur.h"

#include <algorithm>

#include "FxSampleRuns.h"

namespace {

// One table serves all instances, so it holds what the latest paramTable call put there.
EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxZoomBlur::FxZoomBlur()
{
    initParams();
}

bool FxZoomBlur::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                       const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // A distance below 1 or a mode outside 0..2 would name no samples.
    const int dist = std::clamp(distance, 1, 100);
    const int md = std::clamp(mode, 0, 2);
    const int cx = target.width() / 2, cy = target.height() / 2;
    const int64_t bigR = int64_t(std::sqrt(double(cx) * cx + double(cy) * cy));
    const double pi = 3.14159265358979323846;
    fx::RowProgress progress(*this, area);
    fx::samplePixels(area, target, source, mask, progress, [&](int x, int y) {
        const int dx = x - cx, dy = y - cy;
        const int64_t r = int64_t(std::sqrt(double(dx) * dx + double(dy) * dy));
        // With a corner radius of 500 and distance 20, a pixel 250 from the centre gets 10 steps.
        // A 1 x 1 picture has radius 0 and must not divide by it.
        const int len = bigR != 0 ? int(dist * std::min(r, bigR) / bigR) : 1;
        // atan covers only the right half plane; the corrections below bring the angle into 0..2
        // pi.
        double t = dx != 0 ? std::atan(double(dy) / double(dx)) : pi / 2;
        if (dy < 0 && dx > 0)
            t += 2 * pi;
        if (dy < 0 && dx == 0)
            t += pi;
        if (dx < 0)
            t += pi;
        int32_t c = 0, s = 0;
        fx::fixedDirection(float(t), c, s);
        // The direction points away from the centre, so negative k samples inwards.
        const int k0 = md == 2 ? 0 : -len, k1 = md == 1 ? 0 : len;
        return fx::averageSamples(source, k0, k1, [&](int k, int& sx, int& sy) {
            // c and s are 16.16 fixed point.
            sx = x + ((c * k) >> 16);
            sy = y + ((s * k) >> 16);
        });
    });
    return true;
}

EffectParamTable* FxZoomBlur::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(1, 100, 20, "Stärke");
    table.addInteger(0, 2, 0, "Modus\n0: Betrag\n1: Zoom In\n2: Zoom Out");
    return &table;
}

void FxZoomBlur::applyParamTable()
{
    // Positions 0 and 1 must match the order of the addInteger calls in paramTable.
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, distance);
    table.integerValue(1, mode);
}

void FxZoomBlur::exportParams(GParamSet& params) const
{
    params.setInt("Distance", distance);
    params.setInt("Mode", mode);
}

void FxZoomBlur::importParams(const GParamSet& params)
{
    params.getInt("Distance", distance);
    params.getInt("Mode", mode);
}

void FxZoomBlur::setDefaults()
{
    distance = 20;
    mode = 0;
}
