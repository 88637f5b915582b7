/*
 * Paints each cell in a single colour. apply finds the pixel that supplies it by rounding the
 * coordinates down to a multiple of the cell size, so it carries no state between pixels or rows.
 * The cell sizes come from the shared static table that paramTable fills, from importParams or
 * from a preset, and only their lower bound is enforced, in apply.
 */
#include "FxPixelize.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxPixelize::FxPixelize()
{
    initParams();
}

bool FxPixelize::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                       const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int cx = cellWidth < 1 ? 1 : cellWidth;
    const int cy = cellHeight < 1 ? 1 : cellHeight;
    const int64_t w = target.width();
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        const uint32_t* cell = source.argb() + (y - y % cy) * w;
        const uint32_t* in = source.argb() + y * w;
        uint32_t* out = target.argb() + y * w;
        const uint8_t* m = mask ? mask->pixels() + y * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            // With a width of 5, x = 7 reads column 5. A corner pixel takes its own colour,
            // selected or not, so it stays unchanged and in-place work needs no copy.
            const uint32_t c = (!m || m[x] ? cell[x - x % cx] : in[x]) & 0xFFFFFFu;
            out[x] = (out[x] & 0xFF000000u) | c;
        }
    });
}

EffectParamTable* FxPixelize::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(1, 200, 5, "Spaltenbreite");
    table.addInteger(1, 200, 5, "Zeilenhöhe");
    return &table;
}

void FxPixelize::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, cellWidth);
    table.integerValue(1, cellHeight);
}

void FxPixelize::exportParams(GParamSet& params) const
{
    params.setInt("X", cellWidth);
    params.setInt("Y", cellHeight);
}

void FxPixelize::importParams(const GParamSet& params)
{
    params.getInt("X", cellWidth);
    params.getInt("Y", cellHeight);
}

void FxPixelize::setDefaults()
{
    cellWidth = 5;
    cellHeight = 5;
}

void FxPixelize::loadPreset(int n)
{
    if (n != 0)
        return;
    cellWidth = 10;
    cellHeight = 10;
}
