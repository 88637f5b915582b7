#pragma once
// The loader of portable greymaps (format 12, "Portable Greymap"), through a GStream: its
// description and default parameters. Until its reader and writer exist, open, readPixels and save
// give the base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderPGM : public GStreamImageLoader {
public:
    GImageLoaderPGM();
    void addEncodingLimits(const GImage& image, GEncodingLimits& limits) const override;
};
