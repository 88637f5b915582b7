/*
 * Tints an area with one colour: apply turns the colour into a 256-entry ramp, then replaces each
 * pixel by the entry of its largest channel. paramTable and applyParamTable exchange the colour as
 * three rows through one table shared by all instances, so the rows must be set up before they are
 * read back.
 */
#include "FxColorize.h"

#include "FxToneTables.h"

namespace {

EffectParamTable g_table;

}  // namespace

FxColorize::FxColorize()
{
    initParams();
}

void FxColorize::exportParams(GParamSet& params) const
{
    params.setInt("Color", colour);
}

void FxColorize::importParams(const GParamSet& params)
{
    int v = 0;
    if (params.getInt("Color", v))
        colour = v;
}

void FxColorize::setDefaults()
{
    colour = kDefaultColour;
}

void FxColorize::loadPreset(int n)
{
    if (n == 0)
        colour = kDefaultColour;
}

EffectParamTable* FxColorize::paramTable()
{
    char name[EffectParamTable::kNameSize];
    g_table.begin(id());
    // Red, green and blue of kDefaultColour, in the row order applyParamTable expects.
    const int32_t values[3] = {128, 80, 60};
    const int ids[3] = {49960, 49549, 49338};
    for (int k = 0; k < 3; ++k) {
        loadParamName(name, ids[k]);
        g_table.addInteger(0, 255, values[k], name);
    }
    return &g_table;
}

void FxColorize::applyParamTable()
{
    int32_t rows[3] = {0, 0, 0};
    // One unreadable row leaves the whole colour unchanged.
    for (int k = 0; k < 3; ++k)
        if (!g_table.integerValue(k, rows[k]))
            return;
    colour = fx::clampInt(rows[0], 0, 255) * 65536 + fx::clampInt(rows[1], 0, 255) * 256 +
             fx::clampInt(rows[2], 0, 255);
}

bool FxColorize::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                       const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const uint32_t c = uint32_t(colour);
    const int32_t channel[3] = {int32_t(c & 0xFF), int32_t((c >> 8) & 0xFF), int32_t((c >> 16) & 0xFF)};
    for (int i = 0; i < 256; ++i) {
        int32_t entry = 0;
        for (int k = 0; k < 3; ++k) {
            // 32640 is 128 * 255, so both halves meet at the colour itself: a channel of 60 gives
            // 30 at i = 64, 60 at 128, 158 at 192 and 255 at 255. Each result fits its byte, so
            // the shifted channels never overlap.
            const int32_t v = i < 128 ? (channel[k] * i) >> 7 : (channel[k] * (255 - i) + (i * 255 - 32640)) / 127;
            entry |= v << (8 * k);
        }
        m_tint[i] = entry;
    }
    const int32_t* tint = m_tint;
    fx::mapColoursWithProgress(*this, area, target, source, mask, [tint](uint32_t s) {
        uint32_t m = s & 0xFF;
        if (((s >> 8) & 0xFF) > m)
            m = (s >> 8) & 0xFF;
        if (((s >> 16) & 0xFF) > m)
            m = (s >> 16) & 0xFF;
        return uint32_t(tint[m]);
    });
    return true;
}
