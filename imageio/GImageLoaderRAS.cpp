#include "GImageLoaderRAS.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatRAS, "Sun Rasterfile", "ras;rast;sun", false, false, true, false, false};

}  // namespace

GImageLoaderRAS::GImageLoaderRAS() : GStreamImageLoader(kTraits)
{
}
