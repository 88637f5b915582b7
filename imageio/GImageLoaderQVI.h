#pragma once
// The loader of the program's own layered format (format 7, "Kavro Glimmerhaus Image"), through a
// GStream.
//
// A 13-byte big-endian header ("QVID", or "QVIF" on reading; background width and height, x and y
// resolution, a depth byte), the background's pixels as they lie in memory (blue, green, red,
// alpha), then one block per object: marker 1, width, height, signed x and y, transparency, mix
// operation, hidden flag, a 64-byte zero-padded name and the pixels; a byte 0 ends the list.
// The background comes back opaque; names are cut to 64 bytes.

#include "GImageLoader.h"

class GImageLoaderQVI : public GStreamImageLoader {
public:
    GImageLoaderQVI();

    // 0, 1, 10, 12 or 13. A list that ends between blocks, or at a block whose pixels the stream
    // does not hold, ends there and still answers 0.
    uint8_t open(GStream& stream, GImage& image, GPreviewRequest* preview) override;
    // 0, 1 or 10; pixel rows the stream no longer holds are filled with 0.
    uint8_t readPixels(GStream& stream, GImage& image) override;
    // 0, 1 (a write came up short), 6 (no layers), 7, 10 (a size or position the format cannot
    // hold) or 16.
    uint8_t save(GStream& stream, GImage& image) override;
};
