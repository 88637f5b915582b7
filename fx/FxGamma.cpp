/*
 * Corrects colours with a separate gamma value for each of red, green and blue. The values arrive
 * from the panel, a named parameter set, a preset or the integer table, and apply turns them into
 * 256-entry lookup tables before it maps the pixels. paramTable has to run before applyParamTable,
 * because both work on one table that all FxGamma objects share.
 */
#include "FxGamma.h"

#include "FxGammaDlg.h"
#include "FxToneTables.h"

namespace {

EffectParamTable g_table;

float atLeastQuarter(float g)
{
    return g < 0.25f ? 0.25f : g;
}

}  // namespace

FxGamma::FxGamma()
{
    setPanel(new TFxGammaDlg(this));
    initParams();
}

void FxGamma::exportParams(GParamSet& params) const
{
    params.setFloat("Red", red);
    params.setFloat("Green", green);
    params.setFloat("Blue", blue);
    params.setBool("Bind", bind);
}

void FxGamma::importParams(const GParamSet& params)
{
    float g = 0.0f;
    // A key for which the set reports false leaves its channel as it was. Only the lower end is
    // bounded here.
    if (params.getFloat("Red", g))
        red = atLeastQuarter(g);
    if (params.getFloat("Green", g))
        green = atLeastQuarter(g);
    if (params.getFloat("Blue", g))
        blue = atLeastQuarter(g);
    bool b = false;
    if (params.getBool("Bind", b))
        bind = b;
}

void FxGamma::setDefaults()
{
    red = green = blue = 1.0f;
    bind = true;
}

void FxGamma::loadPreset(int n)
{
    if (n == 0) {
        red = green = blue = 2.8f;
        bind = true;
    }
}

EffectParamTable* FxGamma::paramTable()
{
    char name[EffectParamTable::kNameSize];
    g_table.begin(id());
    // The order of the entries is the link to applyParamTable, which reads 0, 1 and 2 as red,
    // green and blue.
    for (int stringId : {49961, 49551, 49339}) {
        loadParamName(name, stringId);
        g_table.addInteger(0, 700, 100, name);
    }
    return &g_table;
}

void FxGamma::applyParamTable()
{
    float* fields[3] = {&red, &green, &blue};
    for (int k = 0; k < 3; ++k) {
        int32_t v = 0;
        // Entries are hundredths: 250 becomes 2.5, and 0 to 24 all end at 0.25.
        if (g_table.integerValue(k, v))
            *fields[k] = atLeastQuarter(float(double(v) * 0.01));
    }
}

bool FxGamma::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // The fields are public and can change between calls, so the tables are refilled each time.
    fx::fillGammaTable(m_red, red);
    fx::fillGammaTable(m_green, green);
    fx::fillGammaTable(m_blue, blue);
    uint8_t r[256], g[256], b[256];
    for (int i = 0; i < 256; ++i) {
        r[i] = uint8_t(m_red[i]);
        g[i] = uint8_t(m_green[i]);
        b[i] = uint8_t(m_blue[i]);
    }
    fx::mapColoursWithProgress(*this, area, target, source, mask,
                               [&](uint32_t s) { return fx::mapBytes(b, g, r, s); });
    return true;
}
