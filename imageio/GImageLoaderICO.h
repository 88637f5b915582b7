#pragma once
// The loader of Windows icons (format 3, "Windows Icon"), through the imaging kit: the base reads
// the largest entry and writes one 24-bit entry of at most 256 x 256 pixels.

#include "GCxImageLoader.h"

class GImageLoaderICO : public GCxImageLoader {
public:
    GImageLoaderICO();
    int cxImageType() const override { return 2; }
    void addEncodingLimits(const GImage& image, GEncodingLimits& limits) const override;
};
