/*
 * Maps colours through byte tables, one per channel and then a common one. The curves are edited
 * through setWhitePoint or replaced by importParams, and apply works on copies of their tables.
 * Export and import must keep the same record order, since the block holds no names.
 */
#include "FxToneCurve.h"

#include <cstring>

#include "FxToneTables.h"
#include "GStream.h"

FxToneCurve::FxToneCurve()
{
    initParams();
}

bool FxToneCurve::isNeutral() const
{
    return master.isIdentity() && red.isIdentity() && green.isIdentity() && blue.isIdentity();
}

void FxToneCurve::exportParams(GParamSet& params) const
{
    params.setInt("Mode", mode);
    char block[kDataSize] = {};
    GMemStream out(block, kDataSize, GStream::AccessWrite);
    for (const CurveChannel* c : {&master, &red, &green, &blue})
        c->write(out);
    params.setUCharArray("Data", block, kDataSize);
}

void FxToneCurve::importParams(const GParamSet& params)
{
    int m = 0;
    // Tested as int before narrowing; 258 would otherwise turn into 2.
    if (params.getInt("Mode", m) && m >= 0 && m <= 2)
        mode = int8_t(m);
    char block[kDataSize];
    if (!params.getUCharArray("Data", block, kDataSize))
        return;
    GMemStream in(block, kDataSize, GStream::AccessRead);
    // Read into spare curves first: a failure at the third record leaves the four members as they
    // were, though the mode may already be taken.
    CurveChannel taken[4] = {CurveChannel(0), CurveChannel(1), CurveChannel(2), CurveChannel(3)};
    for (CurveChannel& c : taken)
        if (!c.read(in))
            return;
    CurveChannel* curves[4] = {&master, &red, &green, &blue};
    for (int k = 0; k < 4; ++k) {
        std::memcpy(curves[k]->table, taken[k].table, 256);
        curves[k]->points = taken[k].points;
    }
}

void FxToneCurve::setDefaults()
{
    mode = 1;
}

bool FxToneCurve::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                        const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    uint8_t m[256], r[256], g[256], b[256];
    std::memcpy(m, master.table, 256);
    std::memcpy(r, red.table, 256);
    std::memcpy(g, green.table, 256);
    std::memcpy(b, blue.table, 256);
    return fx::mapColoursWithProgress(*this, area, target, source, mask, [&](uint32_t c) {
        // The order matters: with r[100] = 120 and m[120] = 150, red 100 becomes 150.
        return uint32_t(m[r[c >> 16 & 255]]) << 16 | uint32_t(m[g[c >> 8 & 255]]) << 8 | m[b[c & 255]];
    });
}

void FxToneCurve::setWhitePoint(const GColor& colour)
{
    // The master is reset too, since it would otherwise bend the new white level again.
    master.setDefaultPoints();
    red.setWhitePoint(colour.red >> 8);
    green.setWhitePoint(colour.green >> 8);
    blue.setWhitePoint(colour.blue >> 8);
    paramsChanged();
}
