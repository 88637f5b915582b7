/*
 * Measures a recorded path by uniting the brush's rectangles for its segments; this resets the
 * brush's stroke state, so a stroke in progress loses its last position.
 */
#include "BrushStroke.h"

#include "Brush.h"

ClipRect BrushStroke::bounds(::Brush* brush, const Effect* effect) const
{
    ClipRect result;
    if (empty() || !brush)
        return result;
    brush->beginStroke();
    GPoint prev = front().point();
    for (size_t i = 1; i < size(); ++i) {
        const BrushStrokePoint& p = (*this)[i];
        if (p.startsStroke)
            brush->resetLastPoint();
        result.unite(brush->segmentBounds(prev, p.point(), effect));
        prev = p.point();
    }
    return result;
}
