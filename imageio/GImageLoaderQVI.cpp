#include "GImageLoaderQVI.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatQVI, "Kavro Glimmerhaus Image", "qvi", true, true, true, false, false};

}  // namespace

GImageLoaderQVI::GImageLoaderQVI() : GStreamImageLoader(kTraits)
{
}
