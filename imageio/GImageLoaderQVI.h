#pragma once
// The loader of the program's own layered format (format 7, "Kavro Glimmerhaus Image"), through a
// GStream: its description and default parameters. Until its reader and writer exist, open,
// readPixels and save give the base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderQVI : public GStreamImageLoader {
public:
    GImageLoaderQVI();
};
