/*
 * Decodes a picture through a small table of codecs into a GCxRaster held by the GImage, and
 * serves preview, pixels and saving from there. open has to come first: it fills the raster and
 * adds the single layer whose buffer readPixels later fills. Both use render, which copies at full
 * size or scales into a preview box. save ignores the raster; it checks layer 0 and hands that
 * layer's pixels to the codec's encoder.
 */
#include "GCxImageLoader.h"

#include <cstring>
#include <new>

#include "GLoaderUtil.h"
#include "GifCodec.h"
#include "IcoCodec.h"
#include "Resampler.h"

// Drops the old pixels first, so a refused size or a failed allocation leaves an invalid raster of
// 0 x 0. The new size is stored only once the memory is there.
bool GCxRaster::allocate(uint32_t width, uint32_t height)
{
    release();
    if (gloader::checkDimensions(width, height) != kResultOk)
        return false;
    const int64_t bytes = int64_t(width) * height * 4;
    m_pixels.reset(MemSrv::current().newChunk(int32_t(bytes), false));
    if (!m_pixels)
        return false;
    m_width = width;
    m_height = height;
    return true;
}

void GCxRaster::release()
{
    m_pixels.reset();
    m_width = 0;
    m_height = 0;
}

namespace {

// The kit's codecs by format code (metafiles have none yet). GIF is written
// by its loader's own writer.
struct KitCodec {
    int type;
    bool (*decode)(const GString& path, GCxRaster& raster);
    bool (*encode)(const GString& path, const uint8_t* pixels, uint32_t width, uint32_t height, GString& error);
};

// A null function marks a direction this class refuses: type 1 decodes, but save answers
// kResultCannotSave for it. For a type without a row, such as 3, codecOf returns null, and both
// save and an open without a raster refuse it.
const KitCodec kCodecs[] = {
    {1, gifcodec::decodeFile, nullptr},
    {2, icocodec::decodeFile, icocodec::encodeFile},
};

const KitCodec* codecOf(int type)
{
    for (const KitCodec& codec : kCodecs)
        if (codec.type == type)
            return &codec;
    return nullptr;
}

// A depth outside the list, such as 16, keeps the code passed in as current.
PixelFormat pixelFormatOf(uint16_t bitsPerPixel, PixelFormat current)
{
    switch (bitsPerPixel) {
    case 1: return 101;
    case 4: return 104;
    case 8: return 108;
    case 24: return 32;
    default: return current;
    }
}

}  // namespace

uint8_t GCxImageLoader::open(const GString& path, GImage& image, GPreviewRequest* preview)
{
    // A raster the image already holds is used as it is, without reading the file again.
    if (!image.cxImage) {
        // A format without a decoder of its own yet is not supported.
        const KitCodec* codec = codecOf(cxImageType());
        if (!codec || !codec->decode)
            return kResultCannotOpen;
        image.cxImage.reset(new (std::nothrow) GCxRaster());
        if (!image.cxImage)
            return kResultNoMemory;
        if (!codec->decode(path, *image.cxImage) && image.cxImage->errorText.isEmpty())
            image.cxImage->errorText = "the file could not be decoded";
    }
    GCxRaster& raster = *image.cxImage;
    if (!raster.valid()) {
        // The text and the flag are copied out before reset destroys the raster they belong to.
        // With the raster gone, a later open decodes afresh.
        lastError = raster.errorText;
        const bool noMemory = raster.outOfMemory;
        image.cxImage.reset();
        return noMemory ? kResultNoMemory : kResultNotThisFormat;
    }
    GLayerDesc layer;
    layer.width = int32_t(raster.width());
    layer.height = int32_t(raster.height());
    image.addLayer(layer);
    image.xResolution = raster.xResolution;
    image.yResolution = raster.yResolution;
    image.pixelFormat = pixelFormatOf(raster.bitsPerPixel, image.pixelFormat);
    return preview ? render(raster, preview->pixels, preview) : uint8_t(kResultOk);
}

// The raster stays in the image afterwards, so the pixels can be fetched again without another
// open.
uint8_t GCxImageLoader::readPixels(const GString&, GImage& image)
{
    if (!image.cxImage || !image.cxImage->valid())
        return kResultNoDecodedImage;
    const GCxRaster& raster = *image.cxImage;
    if (gloader::checkReadSize(image, 0, raster.width(), raster.height()) != kResultOk)
        return kResultBadHeader;
    if (!image.layers[0].pixels)
        return kResultNoPixelBuffer;
    return render(raster, image.layers[0].pixels, nullptr);
}

uint8_t GCxImageLoader::render(const GCxRaster& raster, uint8_t* target, GPreviewRequest* request)
{
    const int64_t w = raster.width();
    const int64_t h = raster.height();
    if (!request) {
        // The raster's alpha bytes are 0 already.
        std::memcpy(target, raster.pixels(), std::size_t(w * h * 4));
        return kResultOk;
    }
    gloader::PreviewFit fit;
    if (!gloader::fitPreview(w, h, *request, fit))
        return kResultBadHeader;
    // The scaled picture is built without gaps and then copied row by row, because the request's
    // rows lie boxWidth pixels apart: a fit 100 pixels wide has rows of 400 bytes, a box 160
    // pixels wide steps by 640.
    std::unique_ptr<uint8_t[]> scaled(new (std::nothrow) uint8_t[std::size_t(fit.width) * std::size_t(fit.height) * 4]);
    if (!scaled || !resampleImage(raster.pixels(), scaled.get(), fit.width, fit.height, int32_t(w), int32_t(h), 4,
                                  ResampleLinear))
        return kResultNoMemory;
    const std::size_t rowBytes = std::size_t(fit.width) * 4;
    for (int32_t y = 0; y < fit.height; ++y) {
        uint8_t* row = gloader::previewRow(*request, y);
        std::memcpy(row, scaled.get() + std::size_t(y) * rowBytes, rowBytes);
        // Preview pixels leave with alpha 0, whatever the scaling put into the fourth channel.
        for (int32_t x = 0; x < fit.width; ++x)
            row[x * 4 + 3] = 0;
    }
    return kResultOk;
}

uint8_t GCxImageLoader::checkSaveInput(const GImage& image)
{
    // The count is tested first because the lines below rely on layers[0].
    if (image.layers.count() != 1)
        return kResultLayerCount;
    const GLayerDesc& layer = image.layers[0];
    if (layer.pixelFormat != 32)
        return kResultPixelFormat;
    if (!layer.pixels || gloader::checkDimensions(layer.width, layer.height) != kResultOk)
        return kResultNoPixelBuffer;
    return kResultOk;
}

uint8_t GCxImageLoader::save(const GString& path, GImage& image)
{
    const uint8_t check = checkSaveInput(image);
    if (check != kResultOk)
        return check;
    const KitCodec* codec = codecOf(cxImageType());
    if (!codec || !codec->encode)
        return kResultCannotSave;
    const GLayerDesc& layer = image.layers[0];
    if (!codec->encode(path, layer.pixels, uint32_t(layer.width), uint32_t(layer.height), lastError))
        return kResultKitWriteFailed;
    return kResultOk;
}
