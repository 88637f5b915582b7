#pragma once
// The loader of PCX images (format 9, "ZSoft Paintbrush"), through a GStream. It reads
// monochrome, 16-colour (four bit planes), 256-colour (palette at the end of the file) and
// 24-bit (three planes) images, raw or run-length encoded, and writes one layer as three
// run-length encoded 8-bit planes.

#include "GImageLoader.h"

class GImageLoaderPCX : public GStreamImageLoader {
public:
    GImageLoaderPCX();

    uint8_t open(GStream& stream, GImage& image, GPreviewRequest* preview) override;
    uint8_t readPixels(GStream& stream, GImage& image) override;
    uint8_t save(GStream& stream, GImage& image) override;
};
