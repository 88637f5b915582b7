#include "GImageLoaderKVB.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatKVB, "Kavro Bitmap", "kvb", false, false, true, false, false};

}  // namespace

GImageLoaderKVB::GImageLoaderKVB() : GStreamImageLoader(kTraits)
{
    encodeParams.setBool("Progressive", false);
    encodeParams.setBool("HoldExif", true);
    encodeParams.setInt("Quality", 95);
}
