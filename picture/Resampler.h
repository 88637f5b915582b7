#pragma once
// The image resampler behind every rescale: area averaging where a side
// shrinks, nearest, linear or cubic (Catmull-Rom) interpolation where it
// grows. Images are rows without gaps of bytesPerPixel bytes a pixel, each
// byte a channel of its own (1 for masks, 4 for ARGB; alpha is not
// premultiplied, it is just another channel). Rows are resampled across
// first, into floats; the rows of floats are then combined down.

#include <cstdint>

class GProgressListener;

enum ResampleInterpolation : int32_t {
    ResampleNearest = 0,
    ResampleLinear = 1,
    ResampleCubic = 2,
};

// Rescales src (oldWidth x oldHeight) into dst (newWidth x newHeight). The
// interpolation applies where a side grows; an unknown one gives zeros there.
// A side that keeps its length is copied. Floats become bytes by
// trunc(v + 0.5), clamped to 0..255 (not a number: 0). The listener gets
// begin(newHeight), step(y) after each output row y and end(), on failure
// too. A new size with no pixels writes nothing and answers true. False, with
// dst untouched, for a negative size, a pixel width below 1, no source pixels
// or when the row buffers cannot be allocated.
bool resampleImage(const uint8_t* src, uint8_t* dst, int32_t newWidth, int32_t newHeight, int32_t oldWidth,
                   int32_t oldHeight, int32_t bytesPerPixel, int32_t interpolation,
                   GProgressListener* progress = nullptr);

// One row of oldWidth pixels into newWidth * bytesPerPixel floats. An
// unknown interpolation writes nothing when the row grows.
void resampleRow(const uint8_t* src, float* out, int32_t newWidth, int32_t oldWidth, int32_t bytesPerPixel,
                 int32_t interpolation);
