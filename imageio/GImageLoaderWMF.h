#pragma once
// The loader of Windows metafiles and enhanced metafiles (format 2, "Windows Metafile"), through the imaging kit: its
// description and default parameters. Until its reader and writer exist,
// open, readPixels and save give the base's "not supported" results.

#include "GCxImageLoader.h"

class GImageLoaderWMF : public GCxImageLoader {
public:
    GImageLoaderWMF();
    int cxImageType() const override { return 3; }
};
