#include "GImageLoaderPNG.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "GException.h"
#include "GFileStream.h"
#include "GLoaderUtil.h"
#include "GStream.h"
#include "MemSrv.h"
#include "PngChunks.h"
#include "ProgressListener.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatPNG, "Portable Network Graphics", "png", false, false, true, false, false};

// pHYs values are pixels per metre.
constexpr double kInchesPerMetre = 0.0254000514892096;
constexpr double kMetresPerInch = 39.370078740157481916;

// ---------------------------------------------------------------------------
// The C-style wrapper. libpng reports an error by calling pngError, which
// jumps back to the setjmp point of the wrapper function that called into
// libpng; every such function sets its own point first and answers 0 after a
// jump. Nothing with a destructor lives in these frames or in the callbacks
// the jump passes through, and no C++ exception leaves a callback.

struct PngIo {
    GStream* stream;
    char message[160];  // libpng's text of the error that ended the operation
};

struct PngRead {
    PngIo io;
    png_structp png;
    png_infop info;
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    int interlace;
    png_uint_32 xPixelsPerMetre;  // 0 without a pHYs chunk in metres
    png_uint_32 yPixelsPerMetre;
};

struct PngWrite {
    PngIo io;
    png_structp png;
    png_infop info;
};

void pngError(png_structp png, png_const_charp text)
{
    if (auto* io = static_cast<PngIo*>(png_get_error_ptr(png)))
        std::snprintf(io->message, sizeof io->message, "%s", text ? text : "");
    png_longjmp(png, 1);
}

// Warnings (an unknown chunk, a bad ancillary CRC) change nothing of the result.
void pngWarning(png_structp, png_const_charp)
{
}

// Streams move int-sized pieces; libpng asks for size_t ones.
constexpr std::size_t kTransferPiece = std::size_t(1) << 30;

bool readAll(GStream& stream, uint8_t* data, std::size_t length) noexcept
{
    try {
        while (length > 0) {
            const int n = int(std::min(length, kTransferPiece));
            if (stream.read(data, n) != n)
                return false;
            data += n;
            length -= std::size_t(n);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool writeAll(GStream& stream, const uint8_t* data, std::size_t length) noexcept
{
    try {
        while (length > 0) {
            const int n = int(std::min(length, kTransferPiece));
            if (stream.write(data, n) != n)
                return false;
            data += n;
            length -= std::size_t(n);
        }
        return true;
    } catch (...) {
        return false;
    }
}

void pngReadData(png_structp png, png_bytep data, std::size_t length)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (!readAll(*io->stream, data, length))
        png_error(png, "the data end early or cannot be read");
}

void pngWriteData(png_structp png, png_bytep data, std::size_t length)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (!writeAll(*io->stream, data, length))
        png_error(png, "the data cannot be written");
}

// The file stream is flushed when it is closed.
void pngFlush(png_structp)
{
}

// Creates the structures and reads the chunks up to the image data; the
// caller has read the 4 signature bytes. 0 when libpng fails.
int pngStartRead(PngRead& r)
{
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.io, pngError, pngWarning);
    if (!r.png)
        return 0;
    r.info = png_create_info_struct(r.png);
    if (!r.info)
        return 0;
    if (setjmp(png_jmpbuf(r.png)))
        return 0;
    png_set_read_fn(r.png, &r.io, pngReadData);
    pngchunks::skipUnusedChunks(r.png, true);
    png_set_sig_bytes(r.png, 4);
    png_read_info(r.png, r.info);
    png_get_IHDR(r.png, r.info, &r.width, &r.height, &r.bitDepth, &r.colorType, &r.interlace, nullptr,
                 nullptr);
    r.xPixelsPerMetre = png_get_x_pixels_per_meter(r.png, r.info);
    r.yPixelsPerMetre = png_get_y_pixels_per_meter(r.png, r.info);
    return 1;
}

// The transformations to 4-byte blue, green, red, filler-or-alpha pixels, in
// this order; the number of passes (7 for Adam7), 0 when libpng fails or the
// rows would not come out as width x 4 bytes.
int pngSetTransforms(PngRead& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return 0;
    if (r.bitDepth < 8)
        png_set_packing(r.png);
    if (r.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(r.png);
    if (r.colorType == PNG_COLOR_TYPE_GRAY || r.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (r.bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(r.png);
        png_set_gray_to_rgb(r.png);
    }
    png_set_bgr(r.png);
    png_set_filler(r.png, 0, PNG_FILLER_AFTER);
    if (r.bitDepth == 16)
        png_set_strip_16(r.png);
    int passes = 1;
    if (r.interlace == PNG_INTERLACE_ADAM7)
        passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != std::size_t(r.width) * 4)
        return 0;
    return passes;
}

// The next row of the current pass into row (width x 4 bytes); an
// interlaced pass writes only its own pixels. 0 when libpng fails.
int pngReadRow(PngRead& r, uint8_t* row)
{
    if (setjmp(png_jmpbuf(r.png)))
        return 0;
    png_read_row(r.png, row, nullptr);
    return 1;
}

void pngEndRead(PngRead& r)
{
    if (r.png)
        png_destroy_read_struct(&r.png, r.info ? &r.info : nullptr, nullptr);
    r.png = nullptr;
    r.info = nullptr;
}

int pngStartWrite(PngWrite& w)
{
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.io, pngError, pngWarning);
    if (!w.png)
        return 0;
    w.info = png_create_info_struct(w.png);
    return w.info ? 1 : 0;
}

// The header of an 8-bit RGB image with its pHYs chunk, then the input
// transformations: the fourth byte of every pixel is dropped and the first
// three are blue, green, red.
int pngWriteHeader(PngWrite& w, png_uint_32 width, png_uint_32 height, png_uint_32 xPixelsPerMetre,
                   png_uint_32 yPixelsPerMetre)
{
    if (setjmp(png_jmpbuf(w.png)))
        return 0;
    png_set_write_fn(w.png, &w.io, pngWriteData, pngFlush);
    png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(w.png, w.info, xPixelsPerMetre, yPixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(w.png, w.info);
    png_set_filler(w.png, 0, PNG_FILLER_AFTER);
    png_set_bgr(w.png);
    return 1;
}

int pngWriteRow(PngWrite& w, const uint8_t* row)
{
    if (setjmp(png_jmpbuf(w.png)))
        return 0;
    png_write_row(w.png, row);
    return 1;
}

int pngWriteEnd(PngWrite& w)
{
    if (setjmp(png_jmpbuf(w.png)))
        return 0;
    png_write_end(w.png, nullptr);
    return 1;
}

void pngEndWrite(PngWrite& w)
{
    if (w.png)
        png_destroy_write_struct(&w.png, w.info ? &w.info : nullptr);
    w.png = nullptr;
    w.info = nullptr;
}

// ---------------------------------------------------------------------------
// The C++ side: the structures live as long as these objects.

class ReadSession {
public:
    explicit ReadSession(GStream& stream) : r{}
    {
        r.io.stream = &stream;
    }
    ~ReadSession() { pngEndRead(r); }
    ReadSession(const ReadSession&) = delete;
    ReadSession& operator=(const ReadSession&) = delete;

    PngRead r;
};

class WriteSession {
public:
    explicit WriteSession(GStream& stream) : w{}
    {
        w.io.stream = &stream;
    }
    ~WriteSession() { pngEndWrite(w); }
    WriteSession(const WriteSession&) = delete;
    WriteSession& operator=(const WriteSession&) = delete;

    PngWrite w;
};

// The pixel format code of a colour type and bit depth; 0 for a pair libpng
// would have refused.
PixelFormat pixelFormatOf(int colorType, int bitDepth)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return PixelFormat(200 + bitDepth);
    case PNG_COLOR_TYPE_RGB:
        return PixelFormat(bitDepth * 3);
    case PNG_COLOR_TYPE_PALETTE:
        return PixelFormat(100 + bitDepth);
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return PixelFormat(300 + bitDepth);
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return PixelFormat(bitDepth * 4);
    default:
        return 0;
    }
}

uint32_t dotsPerInch(png_uint_32 pixelsPerMetre)
{
    return uint32_t(double(pixelsPerMetre) * kInchesPerMetre + 0.5);
}

// The chunk holds 31 bits; a larger resolution is stored as the largest.
png_uint_32 pixelsPerMetre(uint32_t dotsPerInch)
{
    const double value = double(dotsPerInch) * kMetresPerInch;
    return value >= double(PNG_UINT_31_MAX) ? PNG_UINT_31_MAX : png_uint_32(value);
}

// Reads and compares the 4 signature bytes; false for anything else.
bool hasSignature(GStream& stream)
{
    uint8_t signature[4] = {};
    return stream.read(signature, 4) == 4 && png_sig_cmp(signature, 0, 4) == 0;
}

GString failure(const char* what, const PngIo& io)
{
    GString text = GString("PNG: ") + what;
    if (io.message[0])
        text += GString(": ") + io.message;
    return text;
}

}  // namespace

GImageLoaderPNG::GImageLoaderPNG() : GFileImageLoader(kTraits)
{
}

uint8_t GImageLoaderPNG::openFrom(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    if (!hasSignature(stream))
        return kResultNotThisFormat;
    ReadSession session(stream);
    PngRead& r = session.r;
    if (!pngStartRead(r)) {
        lastError = failure("header not readable", r.io);
        return kResultCodecFailed;
    }
    if (gloader::checkDimensions(r.width, r.height) != kResultOk) {
        lastError.format("PNG: size %u x %u out of range", unsigned(r.width), unsigned(r.height));
        return kResultBadHeader;
    }
    GLayerDesc layer;
    layer.width = int32_t(r.width);
    layer.height = int32_t(r.height);
    image.addLayer(layer);
    image.pixelFormat = pixelFormatOf(r.colorType, r.bitDepth);
    image.xResolution = dotsPerInch(r.xPixelsPerMetre);
    image.yResolution = dotsPerInch(r.yPixelsPerMetre);
    if (!preview)
        return kResultOk;

    const int passes = pngSetTransforms(r);
    if (passes < 1) {
        lastError = failure("transformations refused", r.io);
        return kResultCodecFailed;
    }
    gloader::PreviewFit fit;
    if (!gloader::fitPreview(r.width, r.height, *preview, fit))
        return kResultBadHeader;
    std::unique_ptr<MemChunk> row(MemSrv::current().newChunk(int32_t(r.width) * 4, false));
    if (!row)
        return kResultNoMemory;
    for (int pass = 0; pass < passes; ++pass) {
        int64_t rowsRead = 0;
        for (int32_t y = 0; y < fit.height; ++y) {
            uint8_t* target = gloader::previewRow(*preview, y);
            const int64_t wanted = fit.sourceRow(y);
            if (wanted >= int64_t(r.height)) {
                std::memset(target, 0, std::size_t(fit.width) * 4);
                continue;
            }
            for (; rowsRead <= wanted; ++rowsRead) {
                if (!pngReadRow(r, row->data())) {
                    lastError = failure("image data not readable", r.io);
                    return kResultCodecFailed;
                }
            }
            gloader::samplePreviewRow(fit, row->data(), r.width, target);
        }
        for (; rowsRead < int64_t(r.height); ++rowsRead) {
            if (!pngReadRow(r, row->data())) {
                lastError = failure("image data not readable", r.io);
                return kResultCodecFailed;
            }
        }
    }
    return kResultOk;
}

uint8_t GImageLoaderPNG::readPixelsFrom(GStream& stream, GImage& image)
{
    if (!hasSignature(stream))
        return kResultNotThisFormat;
    ReadSession session(stream);
    PngRead& r = session.r;
    if (!pngStartRead(r)) {
        lastError = failure("header not readable", r.io);
        return kResultCodecFailed;
    }
    if (image.layers.count() < 1 || !image.layers[0].pixels)
        return kResultNoMemory;
    if (gloader::checkReadSize(image, 0, r.width, r.height) != kResultOk) {
        lastError = "PNG: the size differs from the one opened";
        return kResultBadHeader;
    }
    const int passes = pngSetTransforms(r);
    if (passes < 1) {
        lastError = failure("transformations refused", r.io);
        return kResultCodecFailed;
    }
    uint8_t* pixels = image.layers[0].pixels;
    const std::size_t stride = std::size_t(r.width) * 4;
    if (image.progress)
        image.progress->begin(uint32_t(r.height) * uint32_t(passes));
    uint32_t done = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 i = 0; i < r.height; ++i) {
            if (image.progress)
                image.progress->step(++done);
            // Each pass puts its pixels into the rows in place.
            if (!pngReadRow(r, pixels + std::size_t(i) * stride)) {
                lastError = failure("image data not readable", r.io);
                return kResultCodecFailed;
            }
        }
    }
    return kResultOk;
}

uint8_t GImageLoaderPNG::saveTo(GStream& stream, GImage& image)
{
    if (image.layers.count() < 1 || !image.layers[0].pixels)
        return kResultNoPixelBuffer;
    const GLayerDesc& layer = image.layers[0];
    if (gloader::checkDimensions(layer.width, layer.height) != kResultOk)
        return kResultBadHeader;
    WriteSession session(stream);
    PngWrite& w = session.w;
    if (!pngStartWrite(w) || !pngWriteHeader(w, png_uint_32(layer.width), png_uint_32(layer.height),
                                              pixelsPerMetre(image.xResolution),
                                              pixelsPerMetre(image.yResolution))) {
        lastError = failure("header not written", w.io);
        return kResultCodecFailed;
    }
    const std::size_t stride = std::size_t(layer.width) * 4;
    if (image.progress)
        image.progress->begin(uint32_t(layer.height));
    for (int32_t y = 0; y < layer.height; ++y) {
        if (image.progress)
            image.progress->step(uint32_t(y));
        if (!pngWriteRow(w, layer.pixels + std::size_t(y) * stride)) {
            lastError = failure("row not written", w.io);
            return kResultCodecFailed;
        }
    }
    if (!pngWriteEnd(w)) {
        lastError = failure("end not written", w.io);
        return kResultCodecFailed;
    }
    return kResultOk;
}

uint8_t GImageLoaderPNG::open(const GString& path, GImage& image, GPreviewRequest* preview)
{
    const std::unique_ptr<GFileStream> file = gloader::openFile(path, false);
    if (!file)
        return kResultNotThisFormat;
    return openFrom(*file, image, preview);
}

uint8_t GImageLoaderPNG::readPixels(const GString& path, GImage& image)
{
    const std::unique_ptr<GFileStream> file = gloader::openFile(path, false);
    if (!file)
        return kResultNotThisFormat;
    return readPixelsFrom(*file, image);
}

uint8_t GImageLoaderPNG::save(const GString& path, GImage& image)
{
    const std::unique_ptr<GFileStream> file = gloader::openFile(path, true);
    if (!file)
        return kResultIOError;
    uint8_t result = saveTo(*file, image);
    if (!file->close() && result == kResultOk)
        result = kResultIOError;
    return result;
}
