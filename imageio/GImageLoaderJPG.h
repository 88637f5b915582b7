#pragma once
// The loader of JPEG files (format 5, "JPEG Image"), through a GStream: its description and default
// parameters. Until its reader and writer exist, open, readPixels and save give the base's "not
// supported" results.

#include "GImageLoader.h"

class GImageLoaderJPG : public GStreamImageLoader {
public:
    GImageLoaderJPG();
};
