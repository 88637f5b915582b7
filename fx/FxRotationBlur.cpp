/*
 * Averages samples along an arc around the picture's centre, with more samples the farther out a
 * pixel lies. apply derives the half angle from the distance, and the per-pixel function picks the
 * sample count and hands averageSamples a rotation for each k. Edited settings pass through a
 * shared static table that paramTable fills before applyParamTable reads it.
 */
#include "FxRotationBlur.h"

#include <algorithm>

#include "FxSampleRuns.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxRotationBlur::FxRotationBlur()
{
    initParams();
}

bool FxRotationBlur::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                           const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // A distance below 1 or a mode outside 0..2 would name no samples.
    const int amount = std::clamp(distance, 1, 100);
    const int md = std::clamp(mode, 0, 2);
    const int cx = target.width() / 2, cy = target.height() / 2;
    const int64_t bigR = int64_t(std::sqrt(double(cx) * cx + double(cy) * cy));
    const float w0 = float(double(amount) * 0.19634954084936207 * 0.01);
    fx::RowProgress progress(*this, area, 40000);
    fx::samplePixels(area, target, source, mask, progress, [&](int x, int y) {
        const double ddx = double(x - cx), ddy = double(y - cy);
        const int64_t r = std::min(int64_t(std::sqrt(ddx * ddx + ddy * ddy)), bigR);
        // Radius times angle is the arc length in pixels, so samples lie roughly a pixel apart. At
        // distance 10 the angle is about 0.0196, so radius 300 gives n = 5 and, both ways, 11
        // samples.
        const int n = int(float(r) * w0);
        // Near the centre n is 0 and only k = 0 is sampled, so the pixel keeps its colour; the
        // test avoids a division by zero.
        const float step = n != 0 ? w0 / float(n) : w0;
        const float dx = float(x - cx), dy = float(y - cy);
        const int k0 = md == 1 ? 0 : -n, k1 = md == 2 ? 0 : n;
        // Positions outside the picture are left out of the average. k = 0 is in every mode's
        // range and lands on the pixel itself, so at least one sample counts.
        return fx::averageSamples(source, k0, k1, [&](int k, int& sx, int& sy) {
            const float phi = float(k) * step;
            const float c = float(std::cos(double(phi))), s = float(std::sin(double(phi)));
            sx = fx::toInt32(double(dx * c - dy * s)) + cx;
            sy = fx::toInt32(double(dx * s + dy * c)) + cy;
        });
    });
    return true;
}

EffectParamTable* FxRotationBlur::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(1, 100, 10, "Betrag");
    table.addInteger(0, 2, 0, "Modus\n0: Betrag\n1: Linksdrehen\n2: Rechtsdrehen");
    return &table;
}

void FxRotationBlur::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, distance);
    table.integerValue(1, mode);
}

void FxRotationBlur::exportParams(GParamSet& params) const
{
    params.setInt("Distance", distance);
    params.setInt("Mode", mode);
}

void FxRotationBlur::importParams(const GParamSet& params)
{
    params.getInt("Distance", distance);
    params.getInt("Mode", mode);
}

void FxRotationBlur::setDefaults()
{
    distance = 10;
    mode = 0;
}

void FxRotationBlur::loadPreset(int n)
{
    if (n != 0)
        return;
    distance = 58;
    mode = 0;
}
