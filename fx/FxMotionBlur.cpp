/*
 * Averages samples of the source along a line through each pixel. apply turns the angle into a
 * fixed-point step once, then reuses it for each pixel's offsets. The user's values arrive through
 * paramTable and applyParamTable, which share one static table, or through importParams, and apply
 * limits the distance again because importParams does not.
 */
#include "FxMotionBlur.h"

#include <algorithm>

#include "FxSampleRuns.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxMotionBlur::FxMotionBlur()
{
    initParams();
}

bool FxMotionBlur::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                         const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // At most 63 samples keeps c * k inside 32 bits; at least one keeps the
    // sample range from being empty.
    const int d = std::clamp(distance, 1, 63);
    const float theta = float(double(float(degree)) * 3.14159265358979323846 * (1.0 / 180.0));
    int32_t c = 0, s = 0;
    fx::fixedDirection(theta, c, s);
    // The d offsets lie around the pixel itself, k = 0: d = 4 gives -2..1 and d = 5 gives -2..2.
    const int k0 = -(d / 2), k1 = d - d / 2 - 1;
    fx::RowProgress progress(*this, area);
    fx::samplePixels(area, target, source, mask, progress, [&](int x, int y) {
        return fx::averageSamples(source, k0, k1, [&](int k, int& sx, int& sy) {
            // The shift rounds down, also below zero: with c = 32768, k = 1 gives 0 and k = -1
            // gives -1.
            sx = x + ((c * k) >> 16);
            sy = y + ((s * k) >> 16);
        });
    });
    return true;
}

EffectParamTable* FxMotionBlur::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(0, 359, 0, "Richtung (°)");
    table.addInteger(1, 63, 4, "Entfernung");
    return &table;
}

void FxMotionBlur::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, degree);
    table.integerValue(1, distance);
}

void FxMotionBlur::exportParams(GParamSet& params) const
{
    params.setInt("Degree", degree);
    params.setInt("Distance", distance);
}

void FxMotionBlur::importParams(const GParamSet& params)
{
    params.getInt("Degree", degree);
    params.getInt("Distance", distance);
}

void FxMotionBlur::setDefaults()
{
    degree = 0;
    distance = 4;
}

void FxMotionBlur::loadPreset(int n)
{
    if (n != 0)
        return;
    degree = 270;
    distance = 27;
}
