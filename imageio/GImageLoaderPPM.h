#pragma once
// The loader of portable pixmaps (format 11, "Portable Pixmap"), through a GStream.

#include "GImageLoaderPNM.h"

class GImageLoaderPPM : public GImageLoaderPNM {
public:
    GImageLoaderPPM();
};
