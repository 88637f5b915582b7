#include "GImageLoaderBMP.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatBMP, "Windows Bitmap", "bmp;dib;rle", true, false, true, true, true};

}  // namespace

GImageLoaderBMP::GImageLoaderBMP() : GStreamImageLoader(kTraits)
{
    decodeParams.setBool("DecodeAlpha", false);
    encodeParams.setBool("EncodeAlpha", false);
}
