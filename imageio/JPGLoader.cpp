/*
 * Connects libjpeg to GImage: reads the header with an optional preview, decodes the pixels, and
 * writes a picture back with its Exif block. The JPGLoader methods check and fill the image and
 * leave the library work to routines that each own one libjpeg object and turn its errors into a
 * return value. The JpegErrorManager lives in the calling method, so its message outlasts the jump
 * and can go into lastError. The routines start at the stream's current position, so
 * readJpegHeader seeks before each preview attempt.
 */
#include "JPGLoader.h"

#include <climits>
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

// The thumbnail pass's answer for a thumbnail that would need enlarging;
// it never leaves the loader.
constexpr uint8_t kThumbnailTooSmall = 21;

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
    // Zeroed before setjmp, so that an error while the object is being created leaves a null
    // memory manager, for which jpeg_destroy_decompress does nothing. The other routines start the
    // same way.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = initJpegErrorManager(err);
    // Library errors return here as a non-zero setjmp result. Destroying the object also frees
    // what the library allocated in its pools, so this one exit serves an error at any later step.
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

// Where decodePixels writes: rows top-down, 4 bytes a pixel, without padding. The size must equal
// the one in the file; progress may be null.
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
        // Each channel is scaled by k: samples 200, 100, 50 with k = 128 give red 200 * 128 / 255
        // = 100, green 50 and blue 25. The fourth output byte is not touched, so decodePixels does
        // not report such pictures as opaque.
        out[0] = uint8_t(in[2] * k / 255);
        out[1] = uint8_t(in[1] * k / 255);
        out[2] = uint8_t(in[0] * k / 255);
    }
}

// What the library may buffer (a progressive file's coefficients) beside
// `reserved` bytes of picture, within the picture memory limit: above it
// the library stops with an error instead of taking the machine's memory.
long libraryMemory(int64_t reserved)
{
    // 64 MiB stay available even when the picture alone uses up the limit and the difference is
    // negative. The return caps the budget where long has 32 bits, as on Windows.
    constexpr int64_t kLeast = int64_t(64) << 20;
    const int64_t left = pictureMemoryLimit() - reserved;
    const int64_t budget = left > kLeast ? left : kLeast;
    return budget < int64_t(LONG_MAX) ? long(budget) : LONG_MAX;
}

// 0, 10 when the image is not of the target's size, 11 on a library error.
// opaque tells whether the library wrote every alpha byte 255 (grey and
// colour pictures, whose fourth byte it fills).
uint8_t decodePixels(GStream& stream, const PixelTarget& target, JpegErrorManager& err, bool& opaque)
{
    opaque = false;
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = initJpegErrorManager(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return kResultCodecFailed;
    }
    jpeg_create_decompress(&cinfo);
    // Has to follow jpeg_create_decompress, which sets up mem, and precede jpeg_start_decompress,
    // which makes the large allocations. A 3000 x 2000 picture reserves 24000000 bytes.
    cinfo.mem->max_memory_to_use = libraryMemory(int64_t(target.width) * target.height * 4);
    setJpegStreamSource(&cinfo, stream);
    jpeg_read_header(&cinfo, TRUE);
    // The buffer has the layer's size, so a file of another size must stop here, before a row is
    // written.
    if (cinfo.image_width != JDIMENSION(target.width) || cinfo.image_height != JDIMENSION(target.height)) {
        jpeg_destroy_decompress(&cinfo);
        return kResultBadHeader;
    }
    // The library's quality settings.
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    cinfo.quantize_colors = FALSE;
    // One- and three-component files are decoded straight into the target. For four components
    // libjpeg can turn YCCK into CMYK but not into RGB, so those rows go through cmykRow.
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
            // The library may deliver fewer rows than asked for, so each round starts again from
            // output_scanline instead of adding n. If the requests are filled, 50 rows take 16,
            // 16, 16 and 2.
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
        // Comes from the library's image pool, so it is freed with the object, also when an error
        // jumps out.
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
    opaque = direct;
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

// Preview of the JPEG data at the stream's position, drawn into the box:
// the library's fast settings at the largest power-of-two reduction that
// keeps the output at least as large as the box in one direction, then
// nearest-neighbour sampling in 16.16 steps. 0 when drawn; 21 when the
// output already fits the box and this is the thumbnail pass (a thumbnail
// is never enlarged); 11 on a library error.
uint8_t decodePreview(GStream& stream, GPreviewRequest& request, bool thumbnailPass, JpegErrorManager& err)
{
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = initJpegErrorManager(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return kResultCodecFailed;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = libraryMemory(0);
    setJpegStreamSource(&cinfo, stream);
    jpeg_read_header(&cinfo, TRUE);
    const uint64_t boxW = uint64_t(request.boxWidth);
    const uint64_t boxH = uint64_t(request.boxHeight);
    const uint64_t imageW = cinfo.image_width;
    const uint64_t imageH = cinfo.image_height;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.do_block_smoothing = FALSE;
    cinfo.dither_mode = JDITHER_ORDERED;
    cinfo.two_pass_quantize = FALSE;
    cinfo.quantize_colors = FALSE;
    if (imageW > boxW || imageH > boxH) {
        uint64_t num = boxW;
        uint64_t den = imageW;
        // The larger of boxW / imageW and boxH / imageH decides, the direction that can shrink
        // least. For 4000 x 3000 into 200 x 200 that is 200 / 3000; 200 * 8 <= 3000, so the
        // library decodes at 1/8 to 500 x 375, with both sides still above the box.
        if (imageW * boxH >= imageH * boxW) {
            num = boxH;
            den = imageH;
        }
        unsigned reduction = 1;
        if (num * 8 <= den)
            reduction = 8;
        else if (num * 4 <= den)
            reduction = 4;
        else if (num * 2 <= den)
            reduction = 2;
        cinfo.scale_num = 1;
        cinfo.scale_denom = reduction;
    }
    if (cinfo.num_components == 3)
        cinfo.out_color_space = JCS_RGB;
    else if (cinfo.num_components == 4)
        cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    const uint64_t ow = cinfo.output_width;
    const uint64_t oh = cinfo.output_height;
    uint64_t pw = ow;
    uint64_t ph = oh;
    if (ow > boxW || oh > boxH) {
        // Cross-multiplied to find the limiting side without fractions: 500 x 375 in 200 x 200 is
        // limited by the width, which gives 200 and 200 * 375 / 500 = 150.
        if (ow * boxH < oh * boxW) {
            ph = boxH;
            pw = boxH * ow / oh;
        } else {
            pw = boxW;
            ph = boxW * oh / ow;
        }
    } else if (thumbnailPass) {
        jpeg_abort_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        return kThumbnailTooSmall;
    }
    // Rounding down can give 0: 5000 x 2 in 100 x 100 yields a height of 100 * 2 / 5000 = 0, and
    // the divisions by pw and ph below need at least 1.
    pw = pw < 1 ? 1 : (pw > boxW ? boxW : pw);
    ph = ph < 1 ? 1 : (ph > boxH ? boxH : ph);
    request.previewWidth = int32_t(pw);
    request.previewHeight = int32_t(ph);

    const int components = cinfo.output_components;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * JDIMENSION(components), 1);
    // 500 columns onto 200 give a step of 163840, which is 2.5 in 16.16; x = 3 then reads column
    // 491520 >> 16 = 7.
    const uint64_t stepX = (ow << 16) / pw;
    const uint64_t stepY = (oh << 16) / ph;
    for (uint64_t y = 0; y < ph; ++y) {
        // Rows of the request's buffer are boxW pixels apart whatever the preview's width, so the
        // picture sits in the top left corner and the rest of the box is not written.
        uint8_t* out = request.pixels + y * boxW * 4;
        const uint64_t sy = (y * stepY) >> 16;
        if (sy >= oh) {
            std::memset(out, 0, std::size_t(pw) * 4);
            continue;
        }
        // The library delivers rows in order and sy does not decrease from one y to the next, so
        // rows are read over each other until the buffer holds row sy.
        while (cinfo.output_scanline <= sy)
            jpeg_read_scanlines(&cinfo, row, 1);
        for (uint64_t x = 0; x < pw; ++x, out += 4) {
            const uint64_t sx = (x * stepX) >> 16;
            if (sx >= ow) {
                std::memset(out, 0, 4);
                continue;
            }
            const JSAMPLE* in = row[0] + sx * uint64_t(components);
            if (components == 1) {
                out[0] = out[1] = out[2] = in[0];
            } else if (components == 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            } else if (components == 4) {
                const unsigned k = in[3];
                out[0] = uint8_t(in[2] * k / 255);
                out[1] = uint8_t(in[1] * k / 255);
                out[2] = uint8_t(in[0] * k / 255);
            } else {
                out[0] = out[1] = out[2] = 0;
            }
            out[3] = 0;
        }
    }
    // jpeg_finish_decompress raises an error while rows are outstanding, so those below the last
    // sampled one are read and dropped.
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, row, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return kResultOk;
}

GString errorText(const JpegErrorManager& err)
{
    return GString("JPEG: ") + (err.message[0] ? err.message : "library error");
}

uint32_t densityToDpi(uint8_t unit, uint16_t density)
{
    // Unit 1 is dots per inch and 2 dots per centimetre. With unit 0 the densities give just an
    // aspect ratio, so the result is 0, as for an unknown unit.
    if (unit == 1)
        return density;
    if (unit == 2)
        return uint32_t(dotsPerCmToDpi(density));
    return 0;
}

}  // namespace

uint8_t JPGLoader::readJpegHeader(GStream& stream, GImage& image, GPreviewRequest* preview, bool thumbnailAllowed)
{
    // Reading the header moves the stream; the preview of the main picture has to decode from this
    // position again.
    const int32_t start = stream.tell();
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
    if (!preview)
        return kResultOk;
    // A size of 0 marks a preview that was not drawn. An empty box or a missing buffer still
    // returns success, since the header itself has been read.
    preview->previewWidth = 0;
    preview->previewHeight = 0;
    if (preview->boxWidth < 1 || preview->boxHeight < 1 || !preview->pixels)
        return kResultOk;
    // The Exif thumbnail when it is at least as large as the box.
    if (thumbnailAllowed && image.exifTags) {
        const int32_t position = image.exifTags->thumbnailPosition();
        if (position != 0 && stream.seek(position, GStream::OriginBegin)) {
            // Its own error record keeps thumbnail trouble out of lastError: a damaged or too
            // small thumbnail just leads on to the main picture. The sizes are cleared again
            // because decodePreview may have set them before it failed.
            JpegErrorManager thumbErr;
            if (decodePreview(stream, *preview, true, thumbErr) == kResultOk)
                return kResultOk;
            preview->previewWidth = 0;
            preview->previewHeight = 0;
        }
    }
    if (!stream.seek(start, GStream::OriginBegin)) {
        lastError = "JPEG: the stream cannot go back for the preview";
        return kResultCodecFailed;
    }
    if (decodePreview(stream, *preview, false, err) != kResultOk) {
        lastError = errorText(err);
        preview->previewWidth = 0;
        preview->previewHeight = 0;
        return kResultCodecFailed;
    }
    return kResultOk;
}

uint8_t JPGLoader::readJpegPixels(GStream& stream, GImage& image)
{
    if (image.layers.count() != 1)
        return kResultLayerCount;
    GLayerDesc& layer = image.layers[0];
    // decodePixels writes 4 bytes a pixel into a buffer that must already exist, so another format
    // or a null buffer is refused. These refusals return a code and leave lastError as it was.
    if (layer.pixelFormat != 32)
        return kResultPixelFormat;
    if (!layer.pixels)
        return kResultNoPixelBuffer;
    JpegErrorManager err;
    const PixelTarget target{layer.pixels, layer.width, layer.height, image.progress};
    bool opaque = false;
    const uint8_t code = decodePixels(stream, target, err, opaque);
    // The alpha bytes are written already: the image's opaque pass is left out.
    image.pixelsOpaque = code == kResultOk && opaque;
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
        // Takes the address of rawBlock, so the pointer may differ afterwards; the length and the
        // app1 pointer are therefore taken from the block after this call.
        const uint32_t count = rewriteExifBlock(&tags->rawBlock, layer.pixels, layer.width, layer.height, 0, true);
        GString text;
        tags->setTag(0xA002, "ExifImageWidth", text.format("%d", layer.width));
        tags->setTag(0xA003, "ExifImageHeight", text.format("%d", layer.height));
        if (count != 0)
            tags->setTag(0x202, "JpegIFByteCount", text.format("%u", count));
        // The block starts with its own APP1 length field, which counts itself.
        const unsigned length = unsigned(tags->rawBlock[0]) << 8 | tags->rawBlock[1];
        // The length is big-endian: bytes 0x12 0x34 give 4660, of which 4658 follow the length
        // field. app1 points into the tags' own block, which has to stay in place until
        // encodePixels returns.
        tags->rawBlockLength = int32_t(length);
        if (length > 2) {
            settings.app1 = tags->rawBlock + 2;
            settings.app1Length = length - 2;
        }
    }
    // The JFIF header is requested when no Exif block was attached above: HoldExif is off, the
    // image has no block, or the block's length is 2 or less.
    settings.jfif = settings.app1 == nullptr;

    JpegErrorManager err;
    if (!encodePixels(stream, settings, layer.pixels, image.progress, err)) {
        lastError = errorText(err);
        return kResultCodecFailed;
    }
    return kResultOk;
}
