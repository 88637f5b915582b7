#pragma once
// The kernels behind the pixel-map transforms (quarter turns, flips, crop,
// canvas, free rotation). They work on plain rows of whole-byte pixels (rows
// top to bottom without gaps, as every pixel map lays them out), so the 8-bit
// channels use the same code as the ARGB maps with one byte a pixel. The
// classes around them own the memory and validate the arguments. Pixels of
// 1, 2, 3, 4, 6 or 8 bytes are moved whole; other counts are left alone.

#include <cstdint>

#include "GGeometry.h"

// A quarter turn of a width x height image into dst (height x width):
// counter-clockwise, destination row r is source column width - 1 - r read
// top to bottom; clockwise, destination row r is source column r read bottom
// to top. wideVectors false keeps to the SSE2 paths where the processor
// would have wider ones, so that tests can hold both to the same bytes.
void turnQuarter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int bytesPerPixel, bool clockwise,
                 bool wideVectors = true);

// In place: pixel x with pixel width - 1 - x in every row (the middle column
// of an odd width stays), or row y with row height - 1 - y.
void mirrorRows(uint8_t* data, int32_t width, int32_t height, int bytesPerPixel);
void mirrorColumns(uint8_t* data, int32_t width, int32_t height, int bytesPerPixel);

// Every pixel of count pixels set to the bytes of one pixel.
void fillPixels(uint8_t* dst, int64_t count, const uint8_t* pixel, int bytesPerPixel);

// The pixels of srcRect (inside the source) to the same-sized rectangle at
// dstOrigin (inside the destination).
void copyPixelRect(const uint8_t* src, int32_t srcWidth, const ClipRect& srcRect, uint8_t* dst, int32_t dstWidth,
                   const GPoint& dstOrigin, int bytesPerPixel);

// Where the old content lands on a canvas of another size: the column
// anchor / 3 takes the horizontal offset from {0, dW / 2, dW}, the row
// anchor % 3 the vertical one from {0, dH / 2, dH} (halves truncated toward
// zero; dW, dH the growth, negative when the canvas shrinks). An anchor
// outside 0..8 counts as 0, top left.
GPoint canvasOffset(const GSize& oldSize, const GSize& newSize, int anchor);

// The half width and half height of the largest rectangle with the image's
// aspect, centred, inside the width x height image turned by angle (radians).
// An exact right angle answers the image scaled by min(W/H, H/W), so a
// portrait image fits its turned self as a landscape one does.
P2D rotatedInnerSize(int32_t width, int32_t height, double angle);

// A free rotation about the centre, set up once: the result size and the
// line equations that map a destination pixel back to its source point.
// With the y axis down, a positive angle turns the picture clockwise.
struct RotationPlan {
    GSize srcSize;
    GSize dstSize;
    // sx = ax * x + (bx * y + cx), sy = ay * x + (by * y + cy) for the
    // destination pixel (x, y); a degenerate turn maps everything to (-1, -1).
    double ax = 0, bx = 0, cx = -1;
    double ay = 0, by = 0, cy = -1;
    // Not a multiple of half a turn: the outermost source rows and columns
    // are pulled toward the fill colour, so the turned edges look soft.
    bool softEdges = false;
};

// innerCrop chooses rotatedInnerSize for the result, otherwise the bounding
// box of the turned corners; neither side of the result is below 1.
RotationPlan planRotation(const GSize& srcSize, double angle, bool innerCrop);

// Destination row y of the rotation: bilinear samples of the B, G, R, A
// source (4 bytes a pixel), a missing sample taken from fill (4 bytes). When
// srcChannel is given (an 8-bit plane of the source's size), dstChannelRow
// gets the same samples with 0 for a missing one.
void rotateRow(const RotationPlan& plan, const uint8_t* src, int32_t y, uint8_t* dstRow, const uint8_t fill[4],
               const uint8_t* srcChannel, uint8_t* dstChannelRow);
