/*
 * Rebuilds the colours of the even or the odd rows from the source rows next to them and copies
 * the colours of the others, leaving the target's alpha alone. The parameter table is one static
 * object shared by all instances: paramTable fills it and applyParamTable reads it back by
 * position, so paramTable has to run first.
 */
#include "FxDeinterlace.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

// Averages blue, green and red separately and rounds down, so 255 and 0 give 127; the loop stops
// before bit 24, which leaves the top byte 0.
uint32_t mean(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((a >> shift & 0xFF) + (b >> shift & 0xFF)) >> 1) << shift;
    return out;
}

}  // namespace

FxDeinterlace::FxDeinterlace()
{
    initParams();
}

bool FxDeinterlace::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                          const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const bool oddRows = odd != 0;
    const bool interpolate = interp == 1;
    const int64_t w = target.width();
    const int h = target.height();
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        // The rows this row is made of: none (kept), one, or the mean of two.
        const uint32_t* from = nullptr;
        const uint32_t* second = nullptr;
        if (oddRows && y % 2 == 1) {
            from = source.argb() + (y - 1) * w;
            // An odd last row has no row below it, so it stays a plain copy of the row above even
            // with interpolation on.
            if (interpolate && y < h - 1)
                second = source.argb() + (y + 1) * w;
        } else if (!oddRows && y % 2 == 0 && y < h - 1) {
            // Row 0 has no row above and copies row 1. An even last row fails y < h - 1 and keeps
            // its own colours: with h = 5, rows 0 and 2 are replaced, row 4 is not.
            from = source.argb() + (y + 1) * w;
            if (interpolate && y > 0) {
                from = source.argb() + (y - 1) * w;
                second = source.argb() + (y + 1) * w;
            }
        }
        const uint32_t* in = source.argb() + y * w;
        uint32_t* out = target.argb() + y * w;
        const uint8_t* m = mask ? mask->pixels() + y * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            uint32_t c = in[x] & 0xFFFFFFu;
            if (from && (!m || m[x]))
                c = (second ? mean(from[x], second[x]) : from[x]) & 0xFFFFFFu;
            out[x] = (out[x] & 0xFF000000u) | c;
        }
    });
}

EffectParamTable* FxDeinterlace::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addBoolean(false, "Ungerade Zeilen verdoppeln");
    table.addBoolean(true, "lineare Interpolation");
    return &table;
}

void FxDeinterlace::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    bool v = false;
    // The positions follow the order of the addBoolean calls in paramTable and must change
    // together with it.
    if (table.booleanValue(0, v))
        odd = v ? 1 : 0;
    if (table.booleanValue(1, v))
        interp = v ? 1 : 0;
}

void FxDeinterlace::exportParams(GParamSet& params) const
{
    params.setInt("Odd", odd);
    params.setInt("Interp", interp);
}

void FxDeinterlace::importParams(const GParamSet& params)
{
    params.getInt("Odd", odd);
    params.getInt("Interp", interp);
}

void FxDeinterlace::setDefaults()
{
    odd = 0;
    interp = 1;
}
