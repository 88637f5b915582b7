#include "GImageLoaderPCD.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatPCD, "Kodak Photo CD", "pcd", false, false, false, true, false};

}  // namespace

GImageLoaderPCD::GImageLoaderPCD() : GFileImageLoader(kTraits)
{
    decodeParams.setBool("LimitResolution", false);
    decodeParams.setInt("Resolution", 3);
}
