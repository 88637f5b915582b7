#include "GImageLoaderPBM.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatPBM, "Portable Bitmap", "pbm", false, false, false, false, true};

}  // namespace

GImageLoaderPBM::GImageLoaderPBM() : GImageLoaderPNM(kTraits, Kind::Bitmap)
{
}
