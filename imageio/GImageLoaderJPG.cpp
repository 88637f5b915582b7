/*
 * Puts the shared JPEG routines of JPGLoader over a plain stream, adding the encoding defaults and
 * the life of the EXIF tags around the header read.
 */
#include "GImageLoaderJPG.h"

#include "ExifTags.h"
#include "GStream.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatJPG, "JPEG Image", "jpg;jpe;jpeg;jfif", false, false, true, false, true};

}  // namespace

GImageLoaderJPG::GImageLoaderJPG() : JPGLoader(kTraits)
{
    encodeParams.setBool("Progressive", false);
    encodeParams.setBool("HoldExif", true);
    encodeParams.setInt("Quality", 75);
}

uint8_t GImageLoaderJPG::open(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    if (image.readExif || preview) {
        auto* tags = new ExifTags();
        // Whether a block was there does not matter: the tags then stay empty.
        tags->parse(stream);
        // The image holds its tags by raw pointer, so the former object must go before the pointer
        // is overwritten.
        delete image.exifTags;
        image.exifTags = tags;
    }
    const uint8_t code = readJpegHeader(stream, image, preview, true);
    // Runs whatever the header read returned, so tags parsed for a preview alone are dropped on
    // failure too.
    if (!image.readExif) {
        delete image.exifTags;
        image.exifTags = nullptr;
    }
    return code;
}

uint8_t GImageLoaderJPG::readPixels(GStream& stream, GImage& image)
{
    return readJpegPixels(stream, image);
}

uint8_t GImageLoaderJPG::save(GStream& stream, GImage& image)
{
    return writeJpeg(stream, image);
}
