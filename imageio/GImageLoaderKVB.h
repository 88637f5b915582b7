#pragma once
// The loader of the scrambled JPEG variant (format 6, "Kavro Bitmap"), through a GStream: its
// description and default parameters. Until its reader and writer exist, open, readPixels and save
// give the base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderKVB : public GStreamImageLoader {
public:
    GImageLoaderKVB();
};
