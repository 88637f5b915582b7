#pragma once
// One tone curve: the 256-entry lookup table that effects apply and the
// control points it is computed from (straight segments or a Catmull-Rom
// spline). The stream record, all integers little-endian:
//
//     0    256      the table, entry 0 first
//     256  4        int32 n, the number of points
//     260  8 * n    the points, each int32 x then int32 y
//
// Records come from parameter sets, that is from disk: read refuses a count
// below 1, and recompute stays defined for any stored point (it visits only
// entries 0..255 and clamps every level before converting it).

#include <cstdint>

#include "GContainers.h"
#include "GGeometry.h"

class GStream;

class CurveChannel {
public:
    enum Mode { Manual = 0, Spline = 1, Linear = 2 };
    static constexpr int kMaxPoints = 20;

    // Points (0, 0) and (255, 255), the identity table.
    explicit CurveChannel(uint8_t channel = 0);

    // The default points, and the saved first entry taken from the table.
    void reset();
    // Points (0, 0) and (255, 255), recomputed in linear mode: the identity.
    void setDefaultPoints();
    // Points (0, 0), (v, 255) and (255, 255), recomputed in linear mode.
    void setWhitePoint(int v);
    bool isIdentity() const;
    // A five-entry box average of entries 1..254 (integer division).
    void smooth();
    // The table from the points: mode Linear straight segments, any other
    // mode the spline; entries no point reaches keep their values.
    void recompute(int mode);

    // True only when the whole record was written.
    bool write(GStream& stream) const;
    // The table as stored and up to n points; false on a short table or
    // count, a count below 1 (both leave the channel as it was) or an
    // incomplete point (the complete ones before it replace the points;
    // with none complete the points stay).
    bool read(GStream& stream);

    uint8_t table[256] = {};
    GVector<GPoint> points;
    uint8_t savedFirst = 0;
    uint8_t channel = 0;
};
