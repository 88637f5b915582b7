#include "JPGLoader.h"

#include <cstring>

#include "ExifRewrite.h"
#include "ExifTags.h"
#include "GColor.h"
#include "GLoaderUtil.h"
#include "GStream.h"
#include "JpegCoding_p.h"
#include "JpegManagers.h"
#include "ProgressListener.h"

// The routines with a setjmp below are C-style: plain records in and out,
// nothing in their frames that a jump would have to destroy.

namespace {

constexpr int kRowsPerCall = 16;

// Pixel-format codes of the file by its component count.
constexpr PixelFormat kFormatGrey = 208;
constexpr PixelFormat kFormatRGB = 24;
constexpr PixelFormat kFormatCMYK = 400;

struct HeaderInfo {
    uint32_t width;
    uint32_t height;
    int components;
    uint8_t densityUnit;
    uint16_t xDensity;
    uint16_t yDensity;
};

bool readHeader(GStream& stream, HeaderInfo& info, JpegErrorManager& err)
{
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = initJpegErrorManager(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    setJpegStreamSource(&cinfo, stream);
    jpeg_read_header(&cinfo, TRUE);
    info.width = cinfo.image_width;
    info.height = cinfo.image_height;
    info.components = cinfo.num_components;
    info.densityUnit = cinfo.density_unit;
    info.xDensity = cinfo.X_density;
    info.yDensity = cinfo.Y_density;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

struct PixelTarget {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    GProgressListener* progress;
};

// c, m, y, k as the library gives them (stored samples, so the Adobe
// inversion of most CMYK files makes these the complements of the inks).
void cmykRow(const JSAMPLE* in, JDIMENSION width, uint8_t* out)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 4) {
        const unsigned k = in[3];
        out[0] = uint8_t(in[2] * k / 255);
        out[1] = uint8_t(in[1] * k / 255);
        out[2] = uint8_t(in[0] * k / 255);
    }
}

// 0, 10 when the image is not of the target's size, 11 on a library error.
uint8_t decodePixels(GStream& stream, const PixelTarget& target, JpegErrorManager& err)
{
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = initJpegErrorManager(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return kResultCodecFailed;
    }
    jpeg_create_decompress(&cinfo);
    setJpegStreamSource(&cinfo, stream);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width != JDIMENSION(target.width) || cinfo.image_height != JDIMENSION(target.height)) {
        jpeg_destroy_decompress(&cinfo);
        return kResultBadHeader;
    }
    // The library's quality settings.
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    cinfo.quantize_colors = FALSE;
    const bool direct = cinfo.num_components == 1 || cinfo.num_components == 3;
    if (direct)
        cinfo.out_color_space = JCS_EXT_BGRX;
    else if (cinfo.num_components == 4)
        cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);

    const int64_t stride = int64_t(target.width) * 4;
    if (target.progress)
        target.progress->begin(cinfo.output_height);
    if (direct) {
        JSAMPROW rows[kRowsPerCall];
        while (cinfo.output_scanline < cinfo.output_height) {
            const JDIMENSION first = cinfo.output_scanline;
            JDIMENSION n = cinfo.output_height - first;
            if (n > JDIMENSION(kRowsPerCall))
                n = kRowsPerCall;
            if (target.progress)
                target.progress->step(first);
            for (JDIMENSION k = 0; k < n; ++k)
                rows[k] = target.pixels + int64_t(first + k) * stride;
            jpeg_read_scanlines(&cinfo, rows, n);
        }
    } else {
        JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                    cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
        while (cinfo.output_scanline < cinfo.output_height) {
            const JDIMENSION y = cinfo.output_scanline;
            if (target.progress)
                target.progress->step(y);
            jpeg_read_scanlines(&cinfo, row, 1);
            // Other component counts leave the rows as they were.
            if (cinfo.output_components == 4)
                cmykRow(row[0], cinfo.output_width, target.pixels + int64_t(y) * stride);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return kResultOk;
}

bool encodePixels(GStream& stream, const JpegWriteSettings& settings, const uint8_t* pixels,
                  GProgressListener* progress, JpegErrorManager& err)
{
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = initJpegErrorManager(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    setJpegStreamDestination(&cinfo, stream);
    jpegSetUpCompression(&cinfo, settings);
    jpegCompressRows(&cinfo, settings, pixels, progress);
    jpeg_destroy_compress(&cinfo);
    return true;
}

GString errorText(const JpegErrorManager& err)
{
    return GString("JPEG: ") + (err.message[0] ? err.message : "library error");
}

uint32_t densityToDpi(uint8_t unit, uint16_t density)
{
    if (unit == 1)
        return density;
    if (unit == 2)
        return uint32_t(dotsPerCmToDpi(density));
    return 0;
}

}  // namespace

uint8_t JPGLoader::readJpegHeader(GStream& stream, GImage& image, GPreviewRequest* preview, bool)
{
    JpegErrorManager err;
    HeaderInfo info{};
    if (!readHeader(stream, info, err)) {
        lastError = errorText(err);
        return kResultCodecFailed;
    }
    image.xResolution = densityToDpi(info.densityUnit, info.xDensity);
    image.yResolution = densityToDpi(info.densityUnit, info.yDensity);
    if (info.components == 1)
        image.pixelFormat = kFormatGrey;
    else if (info.components == 3)
        image.pixelFormat = kFormatRGB;
    else if (info.components == 4)
        image.pixelFormat = kFormatCMYK;
    if (const uint8_t code = gloader::checkDimensions(info.width, info.height)) {
        lastError.format("JPEG: %u x %u pixels is too large", info.width, info.height);
        return code;
    }
    GLayerDesc layer;
    layer.width = int32_t(info.width);
    layer.height = int32_t(info.height);
    image.addLayer(layer);
    // Previews are not drawn yet: the request learns the header only.
    if (preview) {
        preview->previewWidth = 0;
        preview->previewHeight = 0;
    }
    return kResultOk;
}

uint8_t JPGLoader::readJpegPixels(GStream& stream, GImage& image)
{
    if (image.layers.count() != 1)
        return kResultLayerCount;
    GLayerDesc& layer = image.layers[0];
    if (layer.pixelFormat != 32)
        return kResultPixelFormat;
    if (!layer.pixels)
        return kResultNoPixelBuffer;
    JpegErrorManager err;
    const PixelTarget target{layer.pixels, layer.width, layer.height, image.progress};
    const uint8_t code = decodePixels(stream, target, err);
    if (code == kResultCodecFailed)
        lastError = errorText(err);
    else if (code == kResultBadHeader)
        lastError = "JPEG: the image size changed since it was opened";
    return code;
}

uint8_t JPGLoader::writeJpeg(GStream& stream, GImage& image)
{
    if (image.layers.count() != 1)
        return kResultLayerCount;
    GLayerDesc& layer = image.layers[0];
    if (layer.pixelFormat != 32)
        return kResultPixelFormat;
    if (!layer.pixels)
        return kResultNoPixelBuffer;

    int quality = 75;
    bool progressive = false;
    bool holdExif = true;
    encodeParams.getInt("Quality", quality);
    encodeParams.getBool("Progressive", progressive);
    encodeParams.getBool("HoldExif", holdExif);

    JpegWriteSettings settings;
    settings.width = layer.width;
    settings.height = layer.height;
    settings.quality = quality;
    settings.progressive = progressive;
    settings.xDensity = uint16_t(image.xResolution);
    settings.yDensity = uint16_t(image.yResolution);

    ExifTags* tags = image.exifTags;
    if (holdExif && tags && tags->rawBlock) {
        const uint32_t count = rewriteExifBlock(&tags->rawBlock, layer.pixels, layer.width, layer.height, 0, true);
        GString text;
        tags->setTag(0xA002, "ExifImageWidth", text.format("%d", layer.width));
        tags->setTag(0xA003, "ExifImageHeight", text.format("%d", layer.height));
        if (count != 0)
            tags->setTag(0x202, "JpegIFByteCount", text.format("%u", count));
        // The block starts with its own APP1 length field, which counts itself.
        const unsigned length = unsigned(tags->rawBlock[0]) << 8 | tags->rawBlock[1];
        if (length > 2) {
            settings.app1 = tags->rawBlock + 2;
            settings.app1Length = length - 2;
        }
    }
    settings.jfif = settings.app1 == nullptr;

    JpegErrorManager err;
    if (!encodePixels(stream, settings, layer.pixels, image.progress, err)) {
        lastError = errorText(err);
        return kResultCodecFailed;
    }
    return kResultOk;
}
