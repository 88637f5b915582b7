#pragma once
// The loader of portable bitmaps (format 13, "Portable Bitmap"), through a GStream.

#include "GImageLoaderPNM.h"

class GImageLoaderPBM : public GImageLoaderPNM {
public:
    GImageLoaderPBM();
};
