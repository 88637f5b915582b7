#pragma once
// The loader of PNG images (format 10, "Portable Network Graphics"), through the file name: its
// description and default parameters. Until its reader and writer exist, open, readPixels and save
// give the base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderPNG : public GFileImageLoader {
public:
    GImageLoaderPNG();
};
