/*
 * Blurs a picture by handing the area, the taps and the radius to the shared row routine, which
 * calls back with each blurred colour to be stored. The callback decides per pixel between the
 * blurred and the source colour. The integer table is shared by all objects of the class, so
 * paramTable has to fill it before applyParamTable reads it.
 */
#include "FxGaussBlur.h"

#include "FxGaussBlurDlg.h"
#include "FxGaussRows.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxGaussBlur::FxGaussBlur()
{
    setPanel(new TFxGaussBlurDlg(this));
    initParams();
}

bool FxGaussBlur::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                        const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int f = fx::gaussRadius(sigma);
    const GaussTaps kernel = fx::gaussTapsFor(f);
    const int64_t w = target.width();
    fx::RowProgress progress(*this, area);
    return fx::gaussRows(area, source, kernel, f, progress, [&](int x, int y, uint32_t blurred) {
        // One index serves target, source and mask, so all three need the target's width. It is 64
        // bits wide to hold large pictures.
        const int64_t i = y * w + x;
        const uint32_t c = !mask || mask->pixels()[i] ? blurred : source.argb()[i] & 0xFFFFFFu;
        // The target keeps its own top byte; only the colour is replaced, also where a zero in the
        // mask selects the source colour.
        target.argb()[i] = (target.argb()[i] & 0xFF000000u) | c;
    });
}

EffectParamTable* FxGaussBlur::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(1, 100, 2, "Radius");
    return &table;
}

void FxGaussBlur::applyParamTable()
{
    int v = 0;
    if (descriptorTable().integerValue(0, v))
        sigma = float(v);
}

void FxGaussBlur::exportParams(GParamSet& params) const
{
    params.setFloat("Sigma", sigma);
}

void FxGaussBlur::importParams(const GParamSet& params)
{
    params.getFloat("Sigma", sigma);
}

void FxGaussBlur::setDefaults()
{
    sigma = 2.0f;
}
