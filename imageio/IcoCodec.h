#pragma once
// The imaging kit's icon codec: the icon directory, BMP entries (1, 4, 8, 24
// and 32 bits, height doubled for the AND mask that follows the colours) and
// PNG entries through libpng.

#include <cstdint>

#include "GString.h"

class GCxRaster;

namespace icocodec {

// The largest entry of the directory (by pixel count; of equal sizes the one
// with the most bits per pixel, then the first), its stored colours with
// alpha 0: the mask and alpha say only what a drawing would leave out.
// bitsPerPixel 1, 4 or 8 for palette entries, else 24. False with the reason
// in raster.errorText.
bool decodeFile(const GString& path, GCxRaster& raster);

// One 24-bit BMP entry of width x height pixels (blue, green, red, unused;
// rows top-down) with an all-opaque AND mask; the fourth byte is dropped.
// False with the reason in error for a side above 256 (a side of 256 is
// stored as 0) or when the file cannot be written.
bool encodeFile(const GString& path, const uint8_t* pixels, uint32_t width, uint32_t height, GString& error);

}  // namespace icocodec
