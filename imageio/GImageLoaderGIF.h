#pragma once
// The loader of GIF images (format 4, "CompuServe GIF"), through the imaging kit: its description
// and default parameters. Until its reader and writer exist, open, readPixels and save give the
// base's "not supported" results.

#include "GCxImageLoader.h"

class GImageLoaderGIF : public GCxImageLoader {
public:
    GImageLoaderGIF();
    int cxImageType() const override { return 1; }
    void addEncodingLimits(const GImage& image, GEncodingLimits& limits) const override;
};
