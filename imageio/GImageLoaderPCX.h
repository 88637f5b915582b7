#pragma once
// The loader of PCX images (format 9, "ZSoft Paintbrush"), through a GStream: its description and
// default parameters. Until its reader and writer exist, open, readPixels and save give the base's
// "not supported" results.

#include "GImageLoader.h"

class GImageLoaderPCX : public GStreamImageLoader {
public:
    GImageLoaderPCX();
};
