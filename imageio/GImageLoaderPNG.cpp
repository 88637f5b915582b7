#include "GImageLoaderPNG.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatPNG, "Portable Network Graphics", "png", false, false, true, false, false};

}  // namespace

GImageLoaderPNG::GImageLoaderPNG() : GFileImageLoader(kTraits)
{
}
