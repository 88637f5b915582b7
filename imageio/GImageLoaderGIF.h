#pragma once
// The loader of GIF images (format 4, "CompuServe GIF"), through the imaging kit: the base reads
// the first frame; the writer reduces the picture to 256 colours first. "Compression" chooses the
// coding: 0 uncompressed, 1 runs, 2 LZW (any other value LZW too).

#include "GCxImageLoader.h"

class GImageLoaderGIF : public GCxImageLoader {
public:
    GImageLoaderGIF();
    int cxImageType() const override { return 1; }
    void addEncodingLimits(const GImage& image, GEncodingLimits& limits) const override;
    // The octree palette of 256 colours, error diffusion onto it, then the
    // coding: 0, 6, 7 or 16 for the wrong input, 12 out of memory, 11 when
    // the file cannot be written.
    uint8_t save(const GString& path, GImage& image) override;

    // The kit's coding option of a "Compression" value: 0 gives 1, 1 gives 0, 2 and the rest 2.
    static int codingOf(int compression);
};
