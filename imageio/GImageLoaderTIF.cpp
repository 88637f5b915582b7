#include "GImageLoaderTIF.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatTIF, "Tagged Image File Format", "tif;tiff", false, false, true, false, true};

}  // namespace

GImageLoaderTIF::GImageLoaderTIF() : GFileImageLoader(kTraits)
{
    encodeParams.setInt("Compression", 0);
}
