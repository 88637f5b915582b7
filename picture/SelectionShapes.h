#pragma once
// The rasterisers of the selection gestures, on plain byte planes: hard and
// feathered rectangles and ellipses and the scan-line polygon fill. The
// Selection entry points combine them with the existing mask by mode.
//
// A mask plane is one byte a pixel, 0 unselected and 255 fully selected; a
// row starts `stride` bytes after the one above it.

#include <cstdint>

#include "GGeometry.h"

// How a shape combines with the selection it is drawn into.
enum SelectMode : int32_t {
    kSelectReplace = 0,   // cleared first, then added
    kSelectAdd = 1,       // hard edges set 255, feathered ones add saturating at 255
    kSelectSubtract = 2,  // hard edges set 0, feathered ones subtract saturating at 0
};

struct MaskSpan {
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int64_t stride = 0;

    uint8_t* row(int64_t y) const { return data + y * stride; }
};

namespace selshape {

// The byte a hard-edged shape writes in a mode: 0 to subtract, 255 otherwise.
inline uint8_t hardValue(int32_t mode)
{
    return mode == kSelectSubtract ? 0 : 255;
}

// Pixels (left + j, top + i) with 0 <= j < right - left and 0 <= i < bottom -
// top that lie in the plane are set to value; a rectangle with right < left
// or bottom < top sets nothing.
void fillRectangle(const MaskSpan& mask, const ClipRect& rect, uint8_t value);

// The ellipse inscribed in a normalised rectangle of non-zero width and
// height: the pixels of the rectangle inside it are set to value.
void fillEllipse(const MaskSpan& mask, const ClipRect& rect, uint8_t value);

// The Gaussian-feathered shapes, radius 1 to kMaxBlurRadius, over the window
// of rows and columns radius + 2 around the shape (clamped into the plane);
// pixels outside the window are not touched. The feathered rectangle includes
// its right and bottom edges; the ellipse wants a normalised rectangle of
// non-zero width and height. Replace mode clears the plane first, subtract
// takes the soft value off the bytes, add adds it, each saturating. False,
// with the plane as it was, for a radius outside the range or when the
// working memory is missing.
bool featherRectangle(const MaskSpan& mask, const ClipRect& rect, int radius, int32_t mode);
bool featherEllipse(const MaskSpan& mask, const ClipRect& rect, int radius, int32_t mode);

// The scan-line fill of a closed point list (its last point repeating the
// first): half-open spans between pairs of edges in x order on each row, the
// edges in 16.16 fixed point held in 64 bits. Edges left of the plane count
// at column 0. False when the edge tables cannot be allocated.
bool fillPolygon(const MaskSpan& mask, const GPolygon& closed, uint8_t value);

}  // namespace selshape
