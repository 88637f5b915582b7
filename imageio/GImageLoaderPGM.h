#pragma once
// The loader of portable greymaps (format 12, "Portable Greymap"), through a GStream.

#include "GImageLoaderPNM.h"

class GImageLoaderPGM : public GImageLoaderPNM {
public:
    GImageLoaderPGM();
    void addEncodingLimits(const GImage& image, GEncodingLimits& limits) const override;
};
