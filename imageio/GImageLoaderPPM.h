#pragma once
// The loader of portable pixmaps (format 11, "Portable Pixmap"), through a GStream: its description
// and default parameters. Until its reader and writer exist, open, readPixels and save give the
// base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderPPM : public GStreamImageLoader {
public:
    GImageLoaderPPM();
};
