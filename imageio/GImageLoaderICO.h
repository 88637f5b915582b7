#pragma once
// The loader of Windows icons (format 3, "Windows Icon"), through the imaging kit: its description
// and default parameters. Until its reader and writer exist, open, readPixels and save give the
// base's "not supported" results.

#include "GCxImageLoader.h"

class GImageLoaderICO : public GCxImageLoader {
public:
    GImageLoaderICO();
    int cxImageType() const override { return 2; }
    void addEncodingLimits(const GImage& image, GEncodingLimits& limits) const override;
};
