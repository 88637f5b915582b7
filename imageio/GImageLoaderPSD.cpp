#include "GImageLoaderPSD.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatPSD, "Adobe Photoshop", "psd", true, true, true, false, true};

}  // namespace

GImageLoaderPSD::GImageLoaderPSD() : GStreamImageLoader(kTraits)
{
    encodeParams.setInt("Compression", 0);
}
