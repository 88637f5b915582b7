/*
 * Filters with the inherited applyMedian, limiting the two radii only at that call, so the fields
 * may hold any stored number. paramTable describes them in one static table that all instances
 * share. applyParamTable reads the same table by row, so paramTable has to run first.
 */
#include "FxMedian.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxMedian::FxMedian()
{
    initParams();
}

bool FxMedian::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    return applyMedian(rect, target, source, mask, limitRadius(radiusX), limitRadius(radiusY), -1);
}

EffectParamTable* FxMedian::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(0, 63, 2, "Horizontal");
    table.addInteger(0, 63, 2, "Vertikal");
    return &table;
}

void FxMedian::applyParamTable()
{
    // Rows 0 and 1 follow the order of the addInteger calls in paramTable.
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, radiusX);
    table.integerValue(1, radiusY);
}

void FxMedian::exportParams(GParamSet& params) const
{
    params.setInt("RadiusX", radiusX);
    params.setInt("RadiusY", radiusY);
}

void FxMedian::importParams(const GParamSet& params)
{
    params.getInt("RadiusX", radiusX);
    params.getInt("RadiusY", radiusY);
}

void FxMedian::setDefaults()
{
    radiusX = 2;
    radiusY = 2;
}

void FxMedian::loadPreset(int n)
{
    if (n != 0)
        return;
    radiusX = 5;
    radiusY = 5;
}
