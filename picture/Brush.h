#pragma once
// What the picture model needs of the painting brush. The brush itself (tip,
// step, dots and orbits, colour variation) is GH::Brush of the painting
// resources, which implements this interface once it renders, as GH::Effect
// implements ::Effect; the picture model holds a brush without owning it.

#include <cstdint>

#include "GGeometry.h"

class Effect;

namespace GH {
class Layer;
}

class Brush {
public:
    virtual ~Brush() = default;

    // The current square tip size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Prepares a stroke (paint colour, colour variation, orbit start angles)
    // and forgets the last dab position.
    virtual void beginStroke() = 0;
    // Forgets the last dab position: the next dab starts a new stroke.
    virtual void resetLastPoint() = 0;
    // True before the first dab of a stroke.
    virtual bool hasNoLastPoint() const = 0;
    // The rectangle a segment between two tip positions can touch: the tips'
    // extent plus the dot and orbit radii plus 1 on every side, grown by the
    // effect's margin when an effect is given.
    virtual ClipRect segmentBounds(const GPoint& from, const GPoint& to, const Effect* effect) = 0;
    // Dabs from the tip's top-left (x0, y0) towards (x1, y1), layer pixels.
    // Mode 0 adds the tip to the layer's paint mask, 1 takes it away, 2 adds
    // it to the picture's selection, 3 takes it from the selection; with
    // paintEffect the dabs also paint the paint colour into the layer's
    // effect image. True.
    virtual bool drawLine(GH::Layer* layer, int x0, int y0, int x1, int y1, uint8_t mode, bool paintEffect) = 0;
};
