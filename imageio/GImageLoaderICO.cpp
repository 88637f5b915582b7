#include "GImageLoaderICO.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatICO, "Windows Icon", "ico", false, false, true, false, false};

}  // namespace

GImageLoaderICO::GImageLoaderICO() : GCxImageLoader(kTraits)
{
}

// Icons hold at most 255 x 255 pixels: the saver shrinks a copy of a larger picture.
void GImageLoaderICO::addEncodingLimits(const GImage& image, GEncodingLimits& limits) const
{
    if (!image.layers.empty() && (image.layers[0].width > 255 || image.layers[0].height > 255))
        limits.append(GEncodingLimit{GEncodingLimit::kIconSize, 0});
}
