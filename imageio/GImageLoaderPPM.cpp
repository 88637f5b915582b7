#include "GImageLoaderPPM.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatPPM, "Portable Pixmap", "ppm", false, false, true, false, true};

}  // namespace

GImageLoaderPPM::GImageLoaderPPM() : GImageLoaderPNM(kTraits, Kind::Pixmap)
{
    encodeParams.setBool("BinaryEncoding", true);
}
