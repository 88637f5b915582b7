/*
 * Builds a relief by summing samples on both sides of each pixel along a direction, with opposite
 * signs, and then adding a base that depends on the mode. apply turns the angle into fixed-point
 * steps once, and the per-pixel function returns only colour, since samplePixels keeps the
 * target's alpha. Edited values pass through a static table shared by all instances, filled by
 * paramTable and then read by applyParamTable.
 */
#include "FxRelief.h"

#include <algorithm>

#include "FxSampleRuns.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxRelief::FxRelief()
{
    initParams();
}

bool FxRelief::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                     const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // At most 20 samples each side keeps c * k inside 32 bits.
    const int d = std::clamp(int(distance), 1, 20);
    const int m = mode;
    const float theta = float(double(float(direction)) * 3.14159265358979323846 * (1.0 / 180.0));
    int32_t c = 0, s = 0;
    fx::fixedDirection(theta, c, s);
    const int w = source.width(), h = source.height();
    const uint32_t* in = source.argb();
    fx::RowProgress progress(*this, area);
    fx::samplePixels(area, target, source, mask, progress, [&](int x, int y) {
        // Samples clamped to the picture, so a flat border gives no relief.
        int32_t sum[3] = {0, 0, 0};
        // Both halves hold d samples, so equal colours cancel to zero. With d = 2, k = -2 and -1
        // count negative, 0 and 1 positive: at the first pixel of 150 after a run of 100 the sum
        // is 300 - 200 = 100, which mode 0 shows as 228.
        for (int k = -d; k < d; ++k) {
            // The shift rounds down, not toward zero: at 45 degrees c is 46340, so k = 1 gives
            // offset 0 but k = -1 gives -1.
            const int sx = std::clamp(x + ((c * k) >> 16), 0, w - 1);
            const int sy = std::clamp(y + ((s * k) >> 16), 0, h - 1);
            const uint32_t p = in[int64_t(sy) * w + sx];
            const int32_t sign = k < 0 ? -1 : 1;
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += sign * int32_t((p >> (8 * ch)) & 0xFF);
        }
        if (m == 0) {
            const int32_t g = (sum[0] + sum[1] + sum[2]) / 3 + 128;
            sum[0] = sum[1] = sum[2] = g;
        } else if (m == 1) {
            for (int32_t& v : sum)
                v += 128;
        } else if (m == 2) {
            const uint32_t own = in[int64_t(y) * w + x];
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += int32_t((own >> (8 * ch)) & 0xFF);
        }
        uint32_t out = 0;
        // Clamping waits until the base is added, because the raw sums can be negative or far
        // above 255.
        for (int ch = 0; ch < 3; ++ch)
            out |= uint32_t(std::clamp(sum[ch], 0, 255)) << (8 * ch);
        return out;
    });
    return true;
}

EffectParamTable* FxRelief::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(1, 20, 2, "Tiefe");
    table.addInteger(0, 359, 0, "Richtung (°)");
    table.addInteger(0, 2, 0, "Modus\n0: Kanten grau\n1: Kanten farbig\n2: Auf Bild addieren");
    return &table;
}

void FxRelief::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    // Rows 0, 1 and 2 must stay in the order in which paramTable adds them.
    table.integerValue(0, distance);
    table.integerValue(1, direction);
    table.integerValue(2, mode);
}

void FxRelief::exportParams(GParamSet& params) const
{
    params.setInt("Distance", distance);
    params.setInt("Direction", direction);
    params.setInt("Mode", mode);
}

void FxRelief::importParams(const GParamSet& params)
{
    params.getInt("Distance", distance);
    params.getInt("Direction", direction);
    params.getInt("Mode", mode);
}

void FxRelief::setDefaults()
{
    distance = 2;
    direction = 0;
    mode = 0;
}

void FxRelief::loadPreset(int n)
{
    if (n != 0)
        return;
    distance = 2;
    direction = 0;
    mode = 0;
}
