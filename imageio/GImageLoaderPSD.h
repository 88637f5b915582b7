#pragma once
// The loader of layered Photoshop documents (format 14, "Adobe Photoshop"), through a GStream: its
// description and default parameters. Until its reader and writer exist, open, readPixels and save
// give the base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderPSD : public GStreamImageLoader {
public:
    GImageLoaderPSD();
};
