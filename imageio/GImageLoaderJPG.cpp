#include "GImageLoaderJPG.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatJPG, "JPEG Image", "jpg;jpe;jpeg;jfif", false, false, true, false, true};

}  // namespace

GImageLoaderJPG::GImageLoaderJPG() : GStreamImageLoader(kTraits)
{
    encodeParams.setBool("Progressive", false);
    encodeParams.setBool("HoldExif", true);
    encodeParams.setInt("Quality", 75);
}
