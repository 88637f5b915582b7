#pragma once
// The loader of layered Photoshop documents (format 14, "Adobe Photoshop"), through a GStream.
//
// Read: version 1 documents of 8-bit RGB, 8-bit grey, 8-bit duotone, indexed and bitmap colour;
// the resolution resource (1005); every layer record with a non-empty rectangle becomes a layer
// (channels raw or PackBits); files without layers are read from their merged image. Descriptor
// 0 is the canvas: a bottom record that covers the canvas at (0, 0) is it, any other bottom
// record becomes an object over a transparent canvas.
// Written: 8-bit RGB, one layer record per layer (descriptor 0 without a transparency channel),
// raw or PackBits ("Compression" 0 or 1) with the channel lengths patched, and the merged
// composite of all layers, hidden ones included.

#include "GImageLoader.h"

class GImageLoaderPSD : public GStreamImageLoader {
public:
    GImageLoaderPSD();

    // 0, 1, 10, 12, 13 or 15.
    uint8_t open(GStream& stream, GImage& image, GPreviewRequest* preview) override;
    uint8_t readPixels(GStream& stream, GImage& image) override;
    // 0, 1 (a write came up short), 6, 7, 10 or 16.
    uint8_t save(GStream& stream, GImage& image) override;
};
