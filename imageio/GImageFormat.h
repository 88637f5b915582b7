#pragma once
// The one-byte image format ids. A picture keeps the id of the format it was
// loaded from or last saved as; the loader pool keys its loaders by it, so
// every walk over the formats runs in ascending id.

#include <cstdint>

#include "GContainers.h"

enum GImageFormat : uint8_t {
    kFormatNone = 0,
    kFormatBMP = 1,
    kFormatWMF = 2,  // Windows metafile and enhanced metafile
    kFormatICO = 3,
    kFormatGIF = 4,
    kFormatJPG = 5,
    kFormatKVB = 6,
    kFormatQVI = 7,
    kFormatPCD = 8,
    kFormatPCX = 9,
    kFormatPNG = 10,
    kFormatPPM = 11,
    kFormatPGM = 12,
    kFormatPBM = 13,
    kFormatPSD = 14,
    kFormatRAS = 15,
    kFormatLBM = 16,
    kFormatTGA = 17,
    kFormatTIF = 18,
};

constexpr int kFormatCount = 18;

using ImageFormatVector = GVector<GImageFormat>;

// The id table's tag of a format ("BMP" ... "TIF", "none" for 0); null for
// an id outside 0..18.
const char* imageFormatTag(int format);
