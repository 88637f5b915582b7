#pragma once
// The compression steps that the JPEG writer and the in-memory encoder
// share. Both are called between the caller's setjmp and its
// jpeg_destroy_compress, so they hold nothing that needs a destructor.

#include <cstdint>

#include "JpegManagers.h"

class GProgressListener;

struct JpegWriteSettings {
    int32_t width = 0;
    int32_t height = 0;
    int quality = 75;
    bool progressive = false;
    bool jfif = false;           // write the JFIF APP0 header
    uint16_t xDensity = 0;       // dots per inch, for the JFIF header
    uint16_t yDensity = 0;
    const uint8_t* app1 = nullptr;  // marker data written as APP1 after SOI
    unsigned app1Length = 0;
};

// Image size, the layers' blue, green, red, filler byte order as input (the
// library converts it as it would the red, green, blue of a row copy), the
// library defaults, the quality with baseline tables, the simple progressive
// script when asked, the JFIF header when asked with its density in dots per
// inch, the accurate integer DCT and 1 x 1 sampling on every component slot.
void jpegSetUpCompression(j_compress_ptr cinfo, const JpegWriteSettings& settings);

// Starts the compression, writes the APP1 marker when there is one, hands
// the rows of the 32-bit pixels to the library many at a time (telling
// progress the total and each row reached) and finishes.
void jpegCompressRows(j_compress_ptr cinfo, const JpegWriteSettings& settings, const uint8_t* pixels,
                      GProgressListener* progress);
