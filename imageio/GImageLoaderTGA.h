#pragma once
// The loader of Targa images (format 17, "Truevision (Targa)"), through a GStream: its description
// and default parameters. Until its reader and writer exist, open, readPixels and save give the
// base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderTGA : public GStreamImageLoader {
public:
    GImageLoaderTGA();
};
