#pragma once
// What the picture model needs of the painting brush. The brush itself (tip,
// step, dots and orbits, colour variation) lives with the painting
// resources, which implement this interface; the picture model holds a brush
// without owning it.

#include "GGeometry.h"

class Effect;

namespace GH {

class Brush {
public:
    virtual ~Brush() = default;

    // Prepares a stroke (paint colour, colour variation, orbit start angles)
    // and forgets the last dab position.
    virtual void beginStroke() = 0;
    // Forgets the last dab position: the next dab starts a new stroke.
    virtual void resetLastPoint() = 0;
    // The rectangle a segment between two tip positions can touch: the tips'
    // extent plus the dot and orbit radii plus 1 on every side, grown by the
    // effect's margin when an effect is given.
    virtual ClipRect segmentBounds(const GPoint& from, const GPoint& to, const Effect* effect) = 0;
};

}  // namespace GH
