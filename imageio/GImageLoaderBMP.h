#pragma once
// The loader of Windows bitmaps (format 1, "Windows Bitmap"), through a GStream: its description
// and default parameters. Until its reader and writer exist, open, readPixels and save give the
// base's "not supported" results.

#include "GImageLoader.h"

class GImageLoaderBMP : public GStreamImageLoader {
public:
    GImageLoaderBMP();
    bool isBmp() const override { return true; }
};
