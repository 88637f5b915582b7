#include "GImageLoaderGIF.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatGIF, "CompuServe GIF", "gif", false, false, true, false, true};

}  // namespace

GImageLoaderGIF::GImageLoaderGIF() : GCxImageLoader(kTraits)
{
    encodeParams.setInt("Compression", 1);
}

// Only 256 colours: the saver warns.
void GImageLoaderGIF::addEncodingLimits(const GImage&, GEncodingLimits& limits) const
{
    limits.append(GEncodingLimit{GEncodingLimit::kColours, 1});
}
