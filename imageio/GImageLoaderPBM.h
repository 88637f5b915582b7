#pragma once
// The loader of portable bitmaps (format 13, "Portable Bitmap"), through a GStream: its description
// and default parameters. Until its reader and writer exist, open, readPixels and save give the
// base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderPBM : public GStreamImageLoader {
public:
    GImageLoaderPBM();
};
