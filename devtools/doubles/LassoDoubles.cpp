/*
 * Edits the recorded polygon and tracks mouse capture as a plain flag.
 */
#include "LassoDoubles.h"

namespace doubles {

void PolygonOverlayDouble::truncate(int position)
{
    // Only shortens; a negative position or one past the end changes nothing.
    if (position >= 0 && position < points.count())
        points.resize(size_t(position));
}

void PolygonOverlayDouble::setLastPoint(const GPoint& point)
{
    if (!points.empty())
        points.back() = point;
}

bool LassoWindowDouble::captureMouse()
{
    // A second capture fails without being counted.
    if (captured)
        return false;
    captured = true;
    ++captures;
    return true;
}

bool LassoWindowDouble::releaseMouse()
{
    const bool held = captured;
    captured = false;
    return held;
}

}  // namespace doubles
