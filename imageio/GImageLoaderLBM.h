#pragma once
// The loader of IFF/LBM bitmaps (format 16, "Amiga Interchange Format"), through a GStream: its
// description and default parameters. Until its reader and writer exist, open, readPixels and save
// give the base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderLBM : public GStreamImageLoader {
public:
    GImageLoaderLBM();
};
