#include "GImageLoaderLBM.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatLBM, "Amiga Interchange Format", "lbm;iff", false, false, false, false, false};

}  // namespace

GImageLoaderLBM::GImageLoaderLBM() : GStreamImageLoader(kTraits)
{
}
