#pragma once
// The image resampler behind every rescale: each byte of a pixel is treated
// alike (1 byte a pixel for channels, 4 for ARGB). Enlarging interpolates
// (nearest, linear or cubic Catmull-Rom), reducing averages the source area
// under each output pixel; rows first, then columns.

#include <cstdint>

class GProgressListener;

enum ResampleInterpolation { ResampleNearest = 0, ResampleLinear = 1, ResampleCubic = 2 };

// One row of oldWidth pixels into newWidth pixels of floats (bytesPerPixel
// floats a pixel). An unknown interpolation writes nothing when enlarging.
void resampleRow(const uint8_t* src, float* out, int32_t newWidth, int32_t oldWidth, int bytesPerPixel,
                 int interpolation);

// The whole image into dst (newWidth x newHeight pixels), each float rounded
// into 0..255. progress (optional) gets begin(newHeight), step(row) after each
// output row and end(), also on failure. False, with nothing written, when the
// row buffers cannot be allocated or there is no source pixel to sample.
bool resampleImage(const uint8_t* src, uint8_t* dst, int32_t newWidth, int32_t newHeight, int32_t oldWidth,
                   int32_t oldHeight, int bytesPerPixel, int interpolation, GProgressListener* progress);
