#pragma once
// The loader of Photo CD images (format 8, "Kodak Photo CD"), through the file name: its
// description and default parameters. Until its reader and writer exist, open, readPixels and save
// give the base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderPCD : public GFileImageLoader {
public:
    GImageLoaderPCD();
};
