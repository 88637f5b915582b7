#include "GImageLoaderPGM.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatPGM, "Portable Greymap", "pgm", false, false, true, false, true};

}  // namespace

GImageLoaderPGM::GImageLoaderPGM() : GImageLoaderPNM(kTraits, Kind::Greymap)
{
    encodeParams.setBool("BinaryEncoding", true);
}

// Only 256 grey levels: the saver warns.
void GImageLoaderPGM::addEncodingLimits(const GImage&, GEncodingLimits& limits) const
{
    limits.append(GEncodingLimit{GEncodingLimit::kGreyLevels, 1});
}
