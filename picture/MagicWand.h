#pragma once
// The magic wand: a flood fill over a colour image that takes the pixels
// whose colour lies within tolerances of the clicked one, compared in RGB or
// in hue, saturation and brightness, into a mask plane.

#include <cstdint>

#include "GGeometry.h"
#include "Selection.h"
#include "SelectionShapes.h"

// The tolerance block of the wand and of the flood fill, fields in order.
struct WandTolerance {
    uint32_t seedColor = 0;  // 0xAARRGGBB; the tool writes it, the fill does not read it
    int32_t tolerance1 = 0;  // red difference, or hue difference in degrees
    int32_t tolerance2 = 0;  // green, or saturation in percent
    int32_t tolerance3 = 0;  // blue, or brightness in percent
    bool hsb = false;        // compare hue, saturation and brightness
};

namespace selshape {

// The wand's fill from a seed inside the plane over an image of the plane's
// size (`imageStride` pixels a row), with the reference and tolerances of the
// state: runs of unselected, matching pixels are set to 255 left from each
// queued point and right from the one after it, and every pixel set queues
// its neighbours above and below. It works by whole runs, which selects the
// same pixels: a run queues the stretches of the rows above and below it
// that those points would reach. The queue comes from the MemSrv, one
// 12-byte stretch for each pixel and row end at most; false when it cannot
// be had.
bool magicWandFill(const MaskSpan& mask, const uint32_t* image, int64_t imageStride, const GPoint& seed,
                   const MagicWandState& state);

}  // namespace selshape
