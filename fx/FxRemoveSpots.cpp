/*
 * Limits the two settings and leaves the filtering to applyMedian of the base class. The fields
 * keep their stored values, since only local copies are limited. Edits go through a static table
 * shared by all instances, which paramTable fills before applyParamTable reads it.
 */
#include "FxRemoveSpots.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxRemoveSpots::FxRemoveSpots()
{
    initParams();
}

bool FxRemoveSpots::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                          const PixChannel* mask)
{
    // The lower bound is set here, the upper one by limitRadius. The radius is then passed twice
    // to make the window square.
    const int r = radius < 1 ? 1 : limitRadius(radius);
    const int t = threshold < 0 ? 0 : threshold > 255 ? 255 : threshold;
    return applyMedian(rect, target, source, mask, r, r, t);
}

EffectParamTable* FxRemoveSpots::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    // The radius row carries 16, not the effect's default.
    table.addInteger(1, 63, 16, "Radius");
    table.addInteger(0, 255, 10, "Grenzwert");
    return &table;
}

void FxRemoveSpots::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    // Row 0 is the radius and row 1 the threshold, as added in paramTable.
    table.integerValue(0, radius);
    table.integerValue(1, threshold);
}

void FxRemoveSpots::exportParams(GParamSet& params) const
{
    params.setInt("Radius", radius);
    params.setInt("Threshold", threshold);
}

void FxRemoveSpots::importParams(const GParamSet& params)
{
    params.getInt("Radius", radius);
    params.getInt("Threshold", threshold);
}

void FxRemoveSpots::setDefaults()
{
    radius = 5;
    threshold = 10;
}

void FxRemoveSpots::loadPreset(int n)
{
    (void)n;  // no presets
}
