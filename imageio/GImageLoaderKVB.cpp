/*
 * Reads and writes JPEG data through a GKVBStream laid over the caller's stream, leaving the
 * coding itself to the shared routines of JPGLoader. Each call builds its own wrapper on the
 * stack, so no wrapper state is carried from open to readPixels.
 */
#include "GImageLoaderKVB.h"

#include "GKVBStream.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatKVB, "Kavro Bitmap", "kvb", false, false, true, false, false};

}  // namespace

GImageLoaderKVB::GImageLoaderKVB() : JPGLoader(kTraits)
{
    encodeParams.setBool("Progressive", false);
    encodeParams.setBool("HoldExif", true);
    encodeParams.setInt("Quality", 95);
}

uint8_t GImageLoaderKVB::open(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    GKVBStream kvb(stream, 0);
    return readJpegHeader(kvb, image, preview, true);
}

uint8_t GImageLoaderKVB::readPixels(GStream& stream, GImage& image)
{
    GKVBStream kvb(stream, 0);
    return readJpegPixels(kvb, image);
}

uint8_t GImageLoaderKVB::save(GStream& stream, GImage& image)
{
    GKVBStream kvb(stream, 0);
    return writeJpeg(kvb, image);
}
