#pragma once
// The loader of Sun raster files (format 15, "Sun Rasterfile"), through a GStream. It reads
// depths 1, 8 (colour map or grey ramp) and 24, raw or run-length encoded, and writes one layer
// as a raw 24-bit file.

#include "GImageLoader.h"

class GImageLoaderRAS : public GStreamImageLoader {
public:
    GImageLoaderRAS();

    uint8_t open(GStream& stream, GImage& image, GPreviewRequest* preview) override;
    uint8_t readPixels(GStream& stream, GImage& image) override;
    uint8_t save(GStream& stream, GImage& image) override;
};
