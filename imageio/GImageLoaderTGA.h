#pragma once
// The loader of Targa images (format 17, "Truevision (Targa)"), through a GStream. It reads
// colour-mapped, true-colour (16, 24, 32 bits) and grey images, raw or run-length encoded, in
// either row and column order, and writes one layer as 24-bit (32-bit when any alpha byte is not
// 0) top-down pixels, run-length encoded when the encode parameter "Compression" is 1.

#include "GImageLoader.h"

class GImageLoaderTGA : public GStreamImageLoader {
public:
    GImageLoaderTGA();

    uint8_t open(GStream& stream, GImage& image, GPreviewRequest* preview) override;
    uint8_t readPixels(GStream& stream, GImage& image) override;
    uint8_t save(GStream& stream, GImage& image) override;
};
