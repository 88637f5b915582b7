#pragma once
// The loader of IFF/LBM bitmaps (format 16, "Amiga Interchange Format"), through a GStream: the
// planar form "ILBM" (1 to 8 bit planes over a palette, or 24 planes of true colour) and the
// chunky form "PBM ". Read only. Every chunk but BMHD, CMAP and BODY is skipped, the display
// mode among them, so HAM and half-brite pictures show their plain palette.

#include "GImageLoader.h"

class GImageLoaderLBM : public GStreamImageLoader {
public:
    GImageLoaderLBM();

    uint8_t open(GStream& stream, GImage& image, GPreviewRequest* preview) override;
    uint8_t readPixels(GStream& stream, GImage& image) override;
};
