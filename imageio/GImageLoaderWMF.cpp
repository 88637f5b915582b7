#include "GImageLoaderWMF.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatWMF, "Windows Metafile", "wmf;emf", false, false, false, false, false};

}  // namespace

GImageLoaderWMF::GImageLoaderWMF() : GCxImageLoader(kTraits)
{
}
