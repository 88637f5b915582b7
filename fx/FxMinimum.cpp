/*
 * Runs applyMinMax with its flag false, for the minimum, over a window given by two radii. The
 * radii are stored as they come and limited only in apply. Settings edited as a table go through
 * one static table, which paramTable fills and applyParamTable reads.
 */
#include "FxMinimum.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxMinimum::FxMinimum()
{
    initParams();
}

bool FxMinimum::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    return applyMinMax(rect, target, source, mask, limitRadius(radiusX), limitRadius(radiusY), false);
}

EffectParamTable* FxMinimum::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(0, 63, 2, "Horizontal");
    table.addInteger(0, 63, 2, "Vertikal");
    return &table;
}

void FxMinimum::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, radiusX);
    table.integerValue(1, radiusY);
}

// importParams reads the same two keys, so a renamed key must change in both.
void FxMinimum::exportParams(GParamSet& params) const
{
    params.setInt("RadiusX", radiusX);
    params.setInt("RadiusY", radiusY);
}

void FxMinimum::importParams(const GParamSet& params)
{
    params.getInt("RadiusX", radiusX);
    params.getInt("RadiusY", radiusY);
}

void FxMinimum::setDefaults()
{
    radiusX = 2;
    radiusY = 2;
}

void FxMinimum::loadPreset(int n)
{
    if (n != 0)
        return;
    radiusX = 2;
    radiusY = 2;
}
