/*
 * Maps each colour channel through two lookup tables, its own and then the master's. apply calls
 * buildTable for all four tables on every run, so changed settings take effect there and the
 * pixels themselves need only table reads. buildTable corrects unusable levels in its own copies,
 * which is why importParams and setWhitePoint can store levels unchecked.
 */
#include "FxLevelBalance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FxToneTables.h"

FxLevelBalance::FxLevelBalance()
{
    // The identity, so that a gamma that keeps a table never shows
    // unwritten entries.
    for (auto& table : m_tables)
        for (int i = 0; i < 256; ++i)
            table[i] = uint8_t(i);
    initParams();
}

bool FxLevelBalance::isNeutral() const
{
    // mode is left out because it only selects the panel's channel and does not affect the pixels.
    for (int k = 0; k < 4; ++k)
        if (inLow[k] != 0 || outLow[k] != 0 || inHigh[k] != 255 || outHigh[k] != 255 || gamma[k] != 1.0)
            return false;
    return true;
}

void FxLevelBalance::exportParams(GParamSet& params) const
{
    params.setIntArray("InLow", inLow, 4);
    params.setIntArray("InHigh", inHigh, 4);
    params.setIntArray("OutLow", outLow, 4);
    params.setIntArray("OutHigh", outHigh, 4);
    params.setDoubleArray("Gamma", gamma, 4);
    params.setInt("Mode", mode);
}

void FxLevelBalance::importParams(const GParamSet& params)
{
    // Reading into a local array first keeps the old levels whenever getIntArray reports failure.
    int v[4];
    if (params.getIntArray("InLow", v, 4))
        std::memcpy(inLow, v, sizeof v);
    if (params.getIntArray("InHigh", v, 4))
        std::memcpy(inHigh, v, sizeof v);
    if (params.getIntArray("OutLow", v, 4))
        std::memcpy(outLow, v, sizeof v);
    if (params.getIntArray("OutHigh", v, 4))
        std::memcpy(outHigh, v, sizeof v);
    double g[4];
    if (params.getDoubleArray("Gamma", g, 4))
        std::memcpy(gamma, g, sizeof g);
    int m = 0;
    if (params.getInt("Mode", m) && m >= 0 && m <= 3)
        mode = m;
}

void FxLevelBalance::setDefaults()
{
    for (int k = 0; k < 4; ++k) {
        inLow[k] = outLow[k] = 0;
        inHigh[k] = outHigh[k] = 255;
        gamma[k] = 1.0;
    }
    mode = 0;
}

void FxLevelBalance::buildTable(uint8_t* table, int inLow, int inHigh, int outLow, int outHigh, double gamma)
{
    // Written as a negated comparison so that a NaN, which compares false, is turned away too.
    if (!(gamma > 0.0) || !std::isfinite(gamma))
        return;
    inLow = std::clamp(inLow, 0, 254);
    outLow = std::clamp(outLow, 0, 254);
    inHigh = std::clamp(inHigh, 1, 255);
    outHigh = std::clamp(outHigh, 1, 255);
    // Keeps the range at least one level wide, so the division for s never meets 0: 200..100
    // becomes 99..100. As inHigh is at least 1, inLow cannot fall below 0.
    if (inLow >= inHigh)
        inLow = inHigh - 1;
    if (outLow >= outHigh)
        outLow = outHigh - 1;
    // Extended precision throughout; u stays a (truncated) real, since a
    // narrow range with a small gamma takes it far beyond any integer, and
    // only w, clamped to a level, is converted.
    const long double s = 255.0L / (inHigh - inLow);
    const long double e = 1.0L / (long double)gamma;
    for (int i = 0; i < 256; ++i) {
        const long double t = (i - inLow) * s;
        // With levels 50..150 and gamma 2, i = 75 gives t = 63.75, a quarter of the scale, whose
        // root is a half, so u is 127. Below inLow t is negative; pow would give NaN for a
        // fractional exponent, so the curve is mirrored instead.
        const long double u =
            t >= 0 ? std::trunc(255.0L * std::pow(t / 255.0L, e)) : -std::trunc(255.0L * std::pow(-t / 255.0L, e));
        // Inputs outside the input range run on past the output range and stop only at 0 or 255.
        // With gamma 1, input 50..150 and output 100..200, level 20 gives u = -76 and ends at 70,
        // not 100.
        const long double w = (outHigh - outLow) * u / 255.0L + outLow;
        table[i] = uint8_t(fx::toInt32(double(std::clamp(w, 0.0L, 255.0L)), 0, 255));
    }
}

bool FxLevelBalance::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                           const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // A channel whose gamma is refused keeps the table of an earlier run, or the constructor's
    // identity if there was none.
    for (int k = 0; k < 4; ++k)
        buildTable(m_tables[k], inLow[k], inHigh[k], outLow[k], outHigh[k], gamma[k]);
    uint8_t r[256], g[256], b[256], m[256];
    std::memcpy(r, m_tables[0], 256);
    std::memcpy(g, m_tables[1], 256);
    std::memcpy(b, m_tables[2], 256);
    std::memcpy(m, m_tables[3], 256);
    return fx::mapColoursWithProgress(*this, area, target, source, mask, [&](uint32_t c) {
        return uint32_t(m[r[c >> 16 & 255]]) << 16 | uint32_t(m[g[c >> 8 & 255]]) << 8 | m[b[c & 255]];
    });
}

void FxLevelBalance::setWhitePoint(const GColor& colour)
{
    // The shift keeps the upper byte of a 16-bit level: 0xC800 becomes 200. A picked level of 0 is
    // stored as it is, and buildTable raises it to 1.
    const int picked[3] = {colour.red >> 8, colour.green >> 8, colour.blue >> 8};
    for (int k = 0; k < 3; ++k) {
        inLow[k] = 0;
        inHigh[k] = picked[k];
        outLow[k] = 0;
        outHigh[k] = 255;
    }
    // Comes after the loop, so that all three channels are already set when the change is
    // announced.
    paramsChanged();
}
