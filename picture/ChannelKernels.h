#pragma once
// The kernels of the 8-bit channels and of the byte lanes of ARGB maps: the
// Gaussian blur (with the taps the feathered selection shapes share), the
// square grow/shrink filter and the bounding rectangle of the non-zero bytes.
//
// A lane is one byte a pixel at data + offset + (y * width + x) * step: step
// 1 for a channel, 4 with the lane's offset for a byte of an ARGB map.

#include <cstdint>
#include <vector>

#include "GGeometry.h"

// The blur's kernel for a radius r >= 1: n = 2r + 1 samples of the Gaussian
// over -3.3..3.3 (e^(-x^2/2) / 2 pi, from a table of 1024 entries), each
// taken at the left edge of one of n equal parts of the range, so the taps
// are not quite symmetric about the middle one; sum is their sum in order.
struct GaussTaps {
    std::vector<double> taps;
    double sum = 0.0;
};
// No taps for a radius outside 1..kMaxBlurRadius or when memory runs out.
GaussTaps gaussTaps(int radius);

// The largest radius of the blur, of grow and shrink and of the feathered
// shapes: every caller stays below 256, and the cost grows with the radius,
// so a wrong value beyond it answers false at once instead of working for
// minutes.
constexpr int kMaxBlurRadius = 255;

// Separable Gaussian blur of the lane; values outside the map count 0 and
// the result is normalised by the whole kernel, so the borders darken. Each
// result byte is the truncated quotient of the double sums by the squared
// tap sum. A radius below 1 answers true and changes nothing; false, with
// the bytes as they were, when the working memory is missing. With
// showProgress the progress bar shows the rows in steps of 5 % and is
// hidden at the end.
bool blurChannel(uint8_t* data, const GSize& size, int step, int offset, int radius, bool showProgress);

// A square filter of side 2a + 1 over a channel (one byte a pixel), a =
// |amount|: the maximum when amount > 0 (grow), the minimum when amount < 0
// (shrink), with 0 outside the channel, so shrinking clears a border band of
// width a. Amount 0 answers true at once; false, with the bytes as they were,
// at once for |amount| above kMaxBlurRadius and when the working memory is
// missing. The progress bar shows the rows in
// steps of 5 % and is hidden at the end.
bool growChannel(uint8_t* data, const GSize& size, int amount);

// (minX, minY, maxX + 1, maxY + 1) over the non-zero bytes of the lane, or
// the empty rectangle (0, 0, 0, 0) when there is none.
ClipRect nonZeroBounds(const uint8_t* data, const GSize& size, int step, int offset);
