#pragma once
// The loader of TIFF files (format 18, "Tagged Image File Format"), through the file name: its
// description and default parameters. Until its reader and writer exist, open, readPixels and save
// give the base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderTIF : public GFileImageLoader {
public:
    GImageLoaderTIF();
};
