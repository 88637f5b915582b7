#pragma once
// The loader of Windows metafiles and enhanced metafiles (format 2, "Windows Metafile"), through
// the imaging kit: its description. A metafile is drawn, not decoded, so its reader needs the
// drawing layer; until then open, readPixels and save give the base's "not supported" results.

#include "GCxImageLoader.h"

class GImageLoaderWMF : public GCxImageLoader {
public:
    GImageLoaderWMF();
    int cxImageType() const override { return 3; }
};
