/*
 * Sharpens by comparing source pixels with their Gaussian blur. gaussRows delivers the blurred
 * colour of a pixel to the function in apply, which passes the channels one by one to sharpened
 * and stores the result beside the target's own alpha. paramTable must have filled the shared
 * static table before applyParamTable reads it.
 */
#include "FxUnsharpMask.h"

#include "FxUnsharpMaskDlg.h"
#include "FxGaussRows.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

// s pushed away from its blurred value b by the part of |b - s| above t.
// In 64 bits: a threshold from a stored set may be any 32-bit value.
uint32_t sharpened(int s, int b, int64_t t)
{
    const int64_t d = b - s;
    if (d <= t && d >= -t)
        return uint32_t(s);
    // With s = 100, b = 80 and t = 5, d is -20 and the result 100 + 20 - 5 = 115; with b = 120 it
    // is 85.
    const int64_t v = d > 0 ? s - d + t : s - d - t;
    return uint32_t(v <= 0 ? 0 : v >= 255 ? 255 : v);
}

}  // namespace

FxUnsharpMask::FxUnsharpMask()
{
    setPanel(new TFxUnsharpMaskDlg(this));
    initParams();
}

bool FxUnsharpMask::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                          const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int f = fx::gaussRadius(sigma);
    const int64_t t = threshold;
    const GaussTaps kernel = fx::gaussTapsFor(f);
    const int64_t w = target.width();
    fx::RowProgress progress(*this, area);
    return fx::gaussRows(area, source, kernel, f, progress, [&](int x, int y, uint32_t blurred) {
        const int64_t i = y * w + x;
        uint32_t c = source.argb()[i] & 0xFFFFFFu;
        // The mask acts as a switch: 1 sharpens as fully as 255, and 0 takes the source colour.
        if (!mask || mask->pixels()[i]) {
            const uint32_t s = c;
            c = 0;
            for (int k = 0; k < 3; ++k)
                c |= sharpened(int((s >> (8 * k)) & 0xFF), int((blurred >> (8 * k)) & 0xFF), t) << (8 * k);
        }
        target.argb()[i] = (target.argb()[i] & 0xFF000000u) | c;
    });
}

EffectParamTable* FxUnsharpMask::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(1, 30, 2, "Radius");
    table.addInteger(0, 255, 0, "Grenzwert");
    return &table;
}

void FxUnsharpMask::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    int v = 0;
    // The table holds integers while sigma is a float, hence the detour; if the slot cannot be
    // read, sigma keeps its value instead of becoming 0. A fraction such as 2.5 travels through
    // exportParams, not through this table.
    if (table.integerValue(0, v))
        sigma = float(v);
    table.integerValue(1, threshold);
}

void FxUnsharpMask::exportParams(GParamSet& params) const
{
    params.setFloat("Sigma", sigma);
    params.setInt("Threshold", threshold);
}

void FxUnsharpMask::importParams(const GParamSet& params)
{
    params.getFloat("Sigma", sigma);
    params.getInt("Threshold", threshold);
}

void FxUnsharpMask::setDefaults()
{
    sigma = 2.0f;
    threshold = 0;
}
