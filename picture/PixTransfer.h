#pragma once
// The clip-and-copy family: a rectangle of a source map moved to a point of a
// target map, clipped to both. PixMapARGB32::blit moves whole pixels; the
// channels and the byte-lane views of ARGB maps move one byte a pixel with
// transferLane.
//
// Clipping: the rectangle is cut to the source map, the cut rectangle placed
// at the point, and that cut to the target. A rectangle cut on its left or
// top side moves the point by the cut, so every pixel that is copied lands
// where the whole rectangle would have put it.

#include <cstdint>

#include "GGeometry.h"

struct TransferPlan {
    // The target pixels written; empty when nothing is copied.
    ClipRect target;
    // The source pixel that lands on target's left-top.
    GPoint source;
};

TransferPlan planTransfer(const GSize& sourceSize, const ClipRect& rect, const GPoint& point,
                          const GSize& targetSize);

// The pixels of a map as bytes: the first byte of the pixel (0, 0) that the
// copy reads or writes, the map's size and the bytes from one pixel to the
// next (its row stride is width * step).
struct PixBytes {
    uint8_t* first;
    GSize size;
    int step;
};

struct ConstPixBytes {
    const uint8_t* first;
    GSize size;
    int step;

    ConstPixBytes(const uint8_t* f, const GSize& s, int st) : first(f), size(s), step(st) {}
    ConstPixBytes(const PixBytes& p) : first(p.first), size(p.size), step(p.step) {}
};

// Whole pixels of equal step. Source and target may be the same map:
// overlapping rectangles move as through a separate buffer.
void transferPixels(const PixBytes& target, const ConstPixBytes& source, const ClipRect& rect, const GPoint& point);
// One byte a pixel between lanes of any step; the other bytes of the target
// stay. Overlap-safe as transferPixels.
void transferLane(const PixBytes& target, const ConstPixBytes& source, const ClipRect& rect, const GPoint& point);

// Every lane byte b of count pixels becomes factor * b >> 8 (256 keeps it).
void scaleLane(uint8_t* first, int64_t count, int step, int16_t factor);
