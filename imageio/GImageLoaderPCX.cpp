#include "GImageLoaderPCX.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatPCX, "ZSoft Paintbrush", "pcx", false, false, true, false, false};

}  // namespace

GImageLoaderPCX::GImageLoaderPCX() : GStreamImageLoader(kTraits)
{
}
