#pragma once
// The path of the brush strokes the picture records while the user paints:
// the start point of the first segment, then the end point of every segment
// painted, each marked when its segment began a new stroke.

#include <cstdint>

#include "GContainers.h"
#include "GGeometry.h"

class Brush;
class Effect;

struct BrushStrokePoint {
    int32_t x = 0;
    int32_t y = 0;
    // 1 when the segment ending here was the first of a new stroke (and for
    // the first point of the path), 0 when it continues the stroke.
    uint8_t startsStroke = 0;

    BrushStrokePoint() = default;
    BrushStrokePoint(const GPoint& p, bool starts) : x(p.x), y(p.y), startsStroke(starts ? 1 : 0) {}
    GPoint point() const { return GPoint(x, y); }
};

class BrushStroke : public GVector<BrushStrokePoint> {
public:
    using GVector<BrushStrokePoint>::GVector;

    // The rectangle painting the path with the brush touches: the union of
    // the brush's segment bounds (with the effect's margin) over consecutive
    // points, the brush restarted where a point starts a stroke. The
    // segments joining one stroke to the next count too. An empty path or a
    // single point gives (0, 0, 0, 0); an empty path leaves the brush alone.
    ClipRect bounds(::Brush* brush, const Effect* effect) const;
};
