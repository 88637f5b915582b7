#include "GImageLoaderTGA.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatTGA, "Truevision (Targa)", "tga", false, false, true, false, true};

}  // namespace

GImageLoaderTGA::GImageLoaderTGA() : GStreamImageLoader(kTraits)
{
    encodeParams.setInt("Compression", 0);
}
