#pragma once
// The loader of Sun raster files (format 15, "Sun Rasterfile"), through a GStream: its description
// and default parameters. Until its reader and writer exist, open, readPixels and save give the
// base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderRAS : public GStreamImageLoader {
public:
    GImageLoaderRAS();
};
