#pragma once
// The loader of the scrambled JPEG variant (format 6, "Kavro Bitmap"): the
// JPEG routines over a GKVBStream around the file. It reads no EXIF tags.

#include "JPGLoader.h"

class GImageLoaderKVB : public JPGLoader {
public:
    GImageLoaderKVB();

    uint8_t open(GStream& stream, GImage& image, GPreviewRequest* preview) override;
    uint8_t readPixels(GStream& stream, GImage& image) override;
    uint8_t save(GStream& stream, GImage& image) override;
};
