/*
 * Runs applyMinMax with separate horizontal and vertical radii, which are edited through a
 * descriptor table shared by all objects of the class, filled by paramTable and read back by
 * applyParamTable.
 */
#include "FxMaximum.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxMaximum::FxMaximum()
{
    initParams();
}

bool FxMaximum::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    // importParams sets no bounds of its own, so the radii pass through limitRadius here.
    return applyMinMax(rect, target, source, mask, limitRadius(radiusX), limitRadius(radiusY), true);
}

EffectParamTable* FxMaximum::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(0, 63, 2, "Horizontal");
    table.addInteger(0, 63, 2, "Vertikal");
    return &table;
}

void FxMaximum::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    // Positions 0 and 1 follow the order of the addInteger calls in paramTable.
    table.integerValue(0, radiusX);
    table.integerValue(1, radiusY);
}

void FxMaximum::exportParams(GParamSet& params) const
{
    params.setInt("RadiusX", radiusX);
    params.setInt("RadiusY", radiusY);
}

void FxMaximum::importParams(const GParamSet& params)
{
    params.getInt("RadiusX", radiusX);
    params.getInt("RadiusY", radiusY);
}

void FxMaximum::setDefaults()
{
    radiusX = 2;
    radiusY = 2;
}

void FxMaximum::loadPreset(int n)
{
    // Preset 0 equals the defaults; other numbers leave the radii unchanged.
    if (n != 0)
        return;
    radiusX = 2;
    radiusY = 2;
}
