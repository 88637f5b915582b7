#include "GImageLoaderTIF.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "GByteOrder.h"
#include "GException.h"
#include "GFileStream.h"
#include "GLoaderUtil.h"
#include "GStream.h"
#include "MemSrv.h"
#include "ProgressListener.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatTIF, "Tagged Image File Format", "tif;tiff", false, false, true, false, true};

// ---------------------------------------------------------------------------
// libtiff over a GStream. The procedures answer as C streams would: a short
// count or -1, never an exception.

// A read handle reads through a window of the stream: libtiff seeks to and
// reads every strip or tile on its own, a few kilobytes each for most files,
// and from the window most of those cost no system call. A read of the
// window's size or more goes to the stream directly.
constexpr tmsize_t kWindowBytes = tmsize_t(256) * 1024;

struct ReadWindow {
    std::vector<uint8_t> bytes;  // kWindowBytes
    int64_t start = 0;           // the stream offset of bytes[0]
    int64_t length = 0;          // bytes held
    int64_t position = 0;        // where libtiff reads next
};

struct TiffIo {
    GStream* stream;
    char message[160];   // the first error libtiff reported on a read handle
    ReadWindow* window;  // a read handle's; null for writing
};

GStream& streamOf(thandle_t handle)
{
    return *static_cast<TiffIo*>(handle)->stream;
}

// Streams move int-sized pieces.
constexpr tmsize_t kTransferPiece = tmsize_t(1) << 30;

// Up to size bytes from where the stream stands; fewer at its end.
tmsize_t readStream(GStream& stream, uint8_t* data, tmsize_t size)
{
    tmsize_t done = 0;
    while (done < size) {
        const int n = int(std::min(size - done, kTransferPiece));
        const int got = stream.read(data + done, n);
        if (got <= 0)
            break;
        done += got;
        if (got < n)
            break;
    }
    return done;
}

// Up to size bytes from the window's position, refilling the window or
// reading past it as needed.
tmsize_t readThroughWindow(GStream& stream, ReadWindow& window, uint8_t* data, tmsize_t size)
{
    tmsize_t done = 0;
    while (done < size) {
        const int64_t at = window.position;
        if (at >= window.start && at < window.start + window.length) {
            const int64_t n = std::min<int64_t>(size - done, window.start + window.length - at);
            std::memcpy(data + done, window.bytes.data() + (at - window.start), std::size_t(n));
            done += tmsize_t(n);
            window.position += n;
            continue;
        }
        if (at > INT32_MAX || (stream.tell() != at && !stream.seek(int32_t(at), GStream::OriginBegin)))
            break;
        const tmsize_t wanted = size - done;
        if (wanted >= kWindowBytes) {
            const tmsize_t got = readStream(stream, data + done, wanted);
            done += got;
            window.position += got;
            break;
        }
        window.start = at;
        window.length = readStream(stream, window.bytes.data(), kWindowBytes);
        if (window.length == 0)
            break;
    }
    return done;
}

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size)
{
    if (size < 0)
        return -1;
    try {
        auto* io = static_cast<TiffIo*>(handle);
        auto* data = static_cast<uint8_t*>(buffer);
        return io->window ? readThroughWindow(*io->stream, *io->window, data, size)
                          : readStream(*io->stream, data, size);
    } catch (...) {
        return -1;
    }
}

tmsize_t tiffWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    if (size < 0)
        return -1;
    try {
        const auto* data = static_cast<const uint8_t*>(buffer);
        tmsize_t done = 0;
        while (done < size) {
            const int n = int(std::min(size - done, kTransferPiece));
            const int put = streamOf(handle).write(data + done, n);
            if (put <= 0)
                break;
            done += put;
            if (put < n)
                break;
        }
        return done;
    } catch (...) {
        return -1;
    }
}

// -1 when the stream cannot tell.
int64_t streamSize(GStream& stream)
{
    const int32_t here = stream.tell();
    if (!stream.seek(0, GStream::OriginEnd))
        return -1;
    const int64_t size = stream.tell();
    stream.seek(here, GStream::OriginBegin);
    return size;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    try {
        auto* io = static_cast<TiffIo*>(handle);
        GStream& stream = *io->stream;
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = io->window ? io->window->position : stream.tell();
        else if (whence == SEEK_END)
            base = streamSize(stream);
        else if (whence != SEEK_SET)
            return toff_t(-1);
        if (base < 0)
            return toff_t(-1);
        // Relative offsets come as two's complement in the unsigned type.
        const int64_t relative = int64_t(offset);
        if ((relative > 0 && relative > INT32_MAX - base) || base + relative < 0)
            return toff_t(-1);
        const int64_t target = base + relative;
        if (target > INT32_MAX)
            return toff_t(-1);
        // A read handle's stream moves when the window is next refilled.
        if (io->window)
            io->window->position = target;
        else if (!stream.seek(int32_t(target), GStream::OriginBegin))
            return toff_t(-1);
        return toff_t(target);
    } catch (...) {
        return toff_t(-1);
    }
}

// The stream belongs to the caller.
int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    try {
        const int64_t size = streamSize(streamOf(handle));
        return size < 0 ? 0 : toff_t(size);
    } catch (...) {
        return 0;
    }
}

// No mapping: libtiff then reads through tiffRead.
int tiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t)
{
}

// The handlers of a read handle: the first error text is kept, nothing goes
// to libtiff's process-wide handlers.
int tiffKeepError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* io = static_cast<TiffIo*>(user);
    if (io && !io->message[0])
        std::vsnprintf(io->message, sizeof io->message, format, args);
    return 1;
}

int tiffDropWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// A TIFF handle over the stream, closed with the object.
class TiffHandle {
public:
    explicit TiffHandle(GStream& stream) : m_io{}
    {
        m_io.stream = &stream;
        m_window.start = stream.tell();
    }
    ~TiffHandle()
    {
        if (m_tif)
            TIFFClose(m_tif);
    }
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;

    // Reading, with the handle's own quiet handlers; false when libtiff
    // cannot read a directory from the stream.
    bool openForReading(const char* name)
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options)
            return false;
        TIFFOpenOptionsSetErrorHandlerExtR(options, tiffKeepError, &m_io);
        TIFFOpenOptionsSetWarningHandlerExtR(options, tiffDropWarning, &m_io);
        m_window.bytes.resize(std::size_t(kWindowBytes));
        m_window.position = m_window.start;
        m_io.window = &m_window;
        m_tif = TIFFClientOpenExt(name, "rb", &m_io, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                  tiffUnmap, options);
        TIFFOpenOptionsFree(options);
        return m_tif != nullptr;
    }
    // Writing, with libtiff's process-wide handlers.
    bool openForWriting(const char* name)
    {
        m_tif = TIFFClientOpen(name, "wb", &m_io, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                               tiffUnmap);
        return m_tif != nullptr;
    }
    // Writes what is pending (the directory); false when that fails.
    bool flush() { return TIFFFlush(m_tif) == 1; }

    TIFF* get() const { return m_tif; }
    const char* message() const { return m_io.message; }

private:
    TiffIo m_io;
    ReadWindow m_window;
    TIFF* m_tif = nullptr;
};

class RgbaReader {
public:
    RgbaReader() { std::memset(&m_image, 0, sizeof m_image); }
    ~RgbaReader()
    {
        if (m_begun)
            TIFFRGBAImageEnd(&m_image);
    }
    RgbaReader(const RgbaReader&) = delete;
    RgbaReader& operator=(const RgbaReader&) = delete;

    // With stop-on-error off; false (and libtiff's reason) when it refuses the image.
    bool begin(TIFF* tif, char* message)
    {
        m_begun = TIFFRGBAImageBegin(&m_image, tif, 0, message) == 1;
        return m_begun;
    }
    TIFFRGBAImage& image() { return m_image; }

private:
    TIFFRGBAImage m_image;
    bool m_begun = false;
};

// A resolution value truncated to whole dots per inch; 0 for what no
// resolution can be.
uint32_t wholeDots(double value)
{
    return value >= 0 && value < 4294967296.0 ? uint32_t(value) : 0;
}

void readResolution(TIFF* tif, GImage& image)
{
    uint16_t unit = 0;
    float x = 0;
    float y = 0;
    if (!TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit))
        unit = RESUNIT_INCH;
    const bool hasX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) == 1;
    const bool hasY = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) == 1;
    if (unit == RESUNIT_INCH) {
        image.xResolution = hasX ? wholeDots(x) : 0;
        image.yResolution = hasY ? wholeDots(y) : 0;
    } else if (unit == RESUNIT_CENTIMETER) {
        image.xResolution = hasX ? wholeDots(double(x) * 2.54 + 0.5) : 0;
        image.yResolution = hasY ? wholeDots(double(y) * 2.54 + 0.5) : 0;
    }
}

// A pixel of the RGBA raster as blue, green, red and the given alpha byte.
inline void putPixel(uint8_t* target, uint32_t abgr, uint8_t alpha)
{
    target[0] = uint8_t(TIFFGetB(abgr));
    target[1] = uint8_t(TIFFGetG(abgr));
    target[2] = uint8_t(TIFFGetR(abgr));
    target[3] = alpha;
}

// The raster's red and blue exchanged: 0xAABBGGRR becomes 0xAARRGGBB, which
// little-endian memory holds as blue, green, red, alpha.
inline uint32_t swapRedBlue(uint32_t abgr)
{
    return (abgr & 0xFF00FF00u) | ((abgr >> 16) & 0xFFu) | ((abgr & 0xFFu) << 16);
}

// count pixels of the raster as blue, green, red, alpha bytes, in place.
void convertRows(uint32_t* raster, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t value = swapRedBlue(raster[i]);
        std::memcpy(raster + i, &value, 4);
    }
}

// libtiff's RGBA reader with its put routines chained to ours (the way its
// documentation has a caller store another pixel format): the raster rows
// come top first, and each piece libtiff has just written becomes blue,
// green, red, alpha while it is still in the cache, so the layer needs no
// second pass. The image is the first member: the put routines get its
// address.
struct ConvertingReader {
    TIFFRGBAImage image;
    tileContigRoutine contig = nullptr;
    tileSeparateRoutine separate = nullptr;
    bool begun = false;
    // Every pixel is put with alpha 255 (plain 8-bit RGB); with stop-on-error
    // off libtiff puts the rows of a damaged strip too.
    bool opaque = false;

    ConvertingReader() { std::memset(&image, 0, sizeof image); }
    ~ConvertingReader()
    {
        if (begun)
            TIFFRGBAImageEnd(&image);
    }
    ConvertingReader(const ConvertingReader&) = delete;
    ConvertingReader& operator=(const ConvertingReader&) = delete;

    // With stop-on-error off; false (and libtiff's reason) when it refuses the image.
    bool begin(TIFF* tif, char* message)
    {
        begun = TIFFRGBAImageBegin(&image, tif, 0, message) == 1;
        if (!begun)
            return false;
        image.req_orientation = ORIENTATION_TOPLEFT;
        if (image.isContig && image.photometric == PHOTOMETRIC_RGB && image.bitspersample == 8 &&
            image.samplesperpixel >= 3 && image.alpha == 0) {
            // Plain 8-bit RGB, the commonest case: written in our order at once.
            image.put.contig = putRgb8;
            opaque = true;
            return true;
        }
        if (image.isContig) {
            contig = image.put.contig;
            image.put.contig = putContig;
        } else {
            separate = image.put.separate;
            image.put.separate = putSeparate;
        }
        return contig || separate;
    }

    bool read(uint32_t* raster, uint32_t width, uint32_t height)
    {
        return TIFFRGBAImageGet(&image, raster, width, height) == 1;
    }

    // A piece of w x h pixels at cp, rows w + toskew apart (negative when
    // libtiff turns the rows over).
    static void convertPiece(uint32_t* cp, uint32_t w, uint32_t h, int32_t toskew)
    {
        const int64_t stride = int64_t(w) + toskew;
        for (uint32_t r = 0; r < h; ++r)
            convertRows(cp + int64_t(r) * stride, w);
    }

    // What libtiff's own routine for this case does, with the bytes in our order.
    static void putRgb8(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h,
                        int32_t fromskew, int32_t toskew, unsigned char* pp)
    {
        const int samples = img->samplesperpixel;
        const int64_t fromStride = (int64_t(w) + fromskew) * samples;
        for (; h > 0; --h) {
            if (samples == 3)
                putRgb3Row(cp, pp, w);
            else
                putRgbRow(cp, pp, w, samples);
            cp += int64_t(w) + toskew;
            pp += fromStride;
        }
    }

    // One 32-bit store a pixel: 0xAARRGGBB is blue, green, red, alpha in
    // little-endian memory.
    static void putRgbRow(uint32_t* cp, const unsigned char* pp, uint32_t w, int samples)
    {
        for (uint32_t x = 0; x < w; ++x, pp += samples)
            cp[x] = 0xFF000000u | uint32_t(pp[0]) << 16 | uint32_t(pp[1]) << 8 | pp[2];
    }

    // Three samples a pixel, the commonest layout: each pixel but the last
    // of the row is one 4-byte load (red, green, blue and the next red) read
    // as 0xRRGGBBxx and shifted down.
    static void putRgb3Row(uint32_t* cp, const unsigned char* pp, uint32_t w)
    {
        if (w == 0)
            return;
        for (uint32_t x = 0; x + 1 < w; ++x, pp += 3)
            cp[x] = 0xFF000000u | gbytes::getBE32(pp) >> 8;
        cp[w - 1] = 0xFF000000u | uint32_t(pp[0]) << 16 | uint32_t(pp[1]) << 8 | pp[2];
    }

    static void putContig(TIFFRGBAImage* img, uint32_t* cp, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                          int32_t fromskew, int32_t toskew, unsigned char* pp)
    {
        reinterpret_cast<ConvertingReader*>(img)->contig(img, cp, x, y, w, h, fromskew, toskew, pp);
        convertPiece(cp, w, h, toskew);
    }

    static void putSeparate(TIFFRGBAImage* img, uint32_t* cp, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                            int32_t fromskew, int32_t toskew, unsigned char* r, unsigned char* g, unsigned char* b,
                            unsigned char* a)
    {
        reinterpret_cast<ConvertingReader*>(img)->separate(img, cp, x, y, w, h, fromskew, toskew, r, g, b, a);
        convertPiece(cp, w, h, toskew);
    }
};

struct Compression {
    uint16_t tag;
    bool predictor;  // horizontal differencing
};

Compression compressionOf(int value)
{
    switch (value) {
    case 1:
        return {COMPRESSION_PACKBITS, false};
    case 2:
        return {COMPRESSION_LZW, true};
    case 3:
        return {COMPRESSION_DEFLATE, true};
    default:
        return {COMPRESSION_NONE, false};
    }
}

GString failure(const char* what, const char* message)
{
    GString text = GString("TIFF: ") + what;
    if (message && message[0])
        text += GString(": ") + message;
    return text;
}

constexpr const char* kStreamName = "TIFF data";

}  // namespace

GImageLoaderTIF::GImageLoaderTIF() : GFileImageLoader(kTraits)
{
    encodeParams.setInt("Compression", 0);
}

uint8_t GImageLoaderTIF::openFrom(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    TiffHandle handle(stream);
    if (!handle.openForReading(kStreamName)) {
        lastError = failure("not readable", handle.message());
        return kResultNotThisFormat;
    }
    TIFF* tif = handle.get();
    readResolution(tif, image);
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (gloader::checkDimensions(width, height) != kResultOk) {
        lastError.format("TIFF: size %u x %u out of range", unsigned(width), unsigned(height));
        return kResultBadHeader;
    }
    GLayerDesc layer;
    layer.width = int32_t(width);
    layer.height = int32_t(height);
    image.addLayer(layer);
    uint16_t samples = 0;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples)) {
        if (samples == 1)
            image.pixelFormat = 208;
        else if (samples == 3)
            image.pixelFormat = 24;
    }
    if (!preview)
        return kResultOk;

    gloader::PreviewFit fit;
    if (!gloader::fitPreview(width, height, *preview, fit))
        return kResultBadHeader;
    if (TIFFIsTiled(tif)) {
        lastError = "TIFF: tiled images have no preview";
        return kResultUnsupportedVariant;
    }
    // A missing tag and the "one strip" value 2^32 - 1 alike read as one
    // block of the whole height.
    uint32_t rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const int64_t rows = rowsPerStrip < 1 || rowsPerStrip > height ? int64_t(height) : int64_t(rowsPerStrip);
    std::unique_ptr<MemChunk> block(MemSrv::current().newChunk(int32_t(int64_t(width) * 4 * rows), true));
    if (!block)
        return kResultNoMemory;
    RgbaReader reader;
    char message[1024] = {};
    if (!reader.begin(tif, message)) {
        lastError = failure("no RGBA reading", message);
        return kResultCodecFailed;
    }
    auto* raster = reinterpret_cast<uint32_t*>(block->data());
    int64_t blockStart = -1;
    for (int32_t y = 0; y < fit.height; ++y) {
        uint8_t* target = gloader::previewRow(*preview, y);
        const int64_t source = fit.sourceRow(y);
        if (source >= int64_t(height)) {
            std::memset(target, 0, std::size_t(fit.width) * 4);
            continue;
        }
        const int64_t start = source - source % rows;
        if (start != blockStart) {
            reader.image().row_offset = int(start);
            reader.image().col_offset = 0;
            // With stop-on-error off a damaged strip leaves its rows as they were.
            TIFFRGBAImageGet(&reader.image(), raster, width, uint32_t(rows));
            blockStart = start;
        }
        // The reader delivers the block bottom row first.
        const uint32_t* row = raster + (rows - 1 - (source - start)) * int64_t(width);
        for (int32_t x = 0; x < fit.width; ++x) {
            const int64_t column = fit.sourceColumn(x);
            if (column < int64_t(width))
                putPixel(target + int64_t(x) * 4, row[column], 0);
            else
                std::memset(target + int64_t(x) * 4, 0, 4);
        }
    }
    return kResultOk;
}

uint8_t GImageLoaderTIF::readPixelsFrom(GStream& stream, GImage& image)
{
    // Outlives the handle that reads into it.
    std::unique_ptr<MemChunk> tileBuffer;
    TiffHandle handle(stream);
    if (!handle.openForReading(kStreamName)) {
        lastError = failure("not readable", handle.message());
        return kResultNotThisFormat;
    }
    TIFF* tif = handle.get();
    // libtiff 4.5 refuses uncompressed tiles read through its own raw buffer,
    // whose size it rounds up past the tile's: one of exactly a tile's size
    // passes its check.
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (TIFFIsTiled(tif) && compression == COMPRESSION_NONE) {
        const tmsize_t tileSize = TIFFTileSize(tif);
        if (tileSize > 0 && tileSize <= INT32_MAX)
            tileBuffer.reset(MemSrv::current().newChunk(int32_t(tileSize), false));
        if (tileBuffer)
            TIFFReadBufferSetup(tif, tileBuffer->data(), tileSize);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (image.progress)
        image.progress->begin(100);
    if (image.layers.count() < 1 || !image.layers[0].pixels)
        return kResultNoPixelBuffer;
    if (gloader::checkReadSize(image, 0, width, height) != kResultOk) {
        lastError = "TIFF: the size differs from the one opened";
        return kResultBadHeader;
    }
    // The layer's pixels come from the heap or from pages of their own, so
    // they are aligned for the raster's 32-bit values.
    auto* raster = reinterpret_cast<uint32_t*>(image.layers[0].pixels);
    ConvertingReader reader;
    char message[1024] = {};
    if (!reader.begin(tif, message)) {
        lastError = failure("no RGBA reading", message);
        return kResultCodecFailed;
    }
    if (!reader.read(raster, width, height)) {
        lastError = failure("no RGBA reading", handle.message());
        return kResultCodecFailed;
    }
    image.pixelsOpaque = reader.opaque;
    if (image.progress)
        image.progress->step(100);
    return kResultOk;
}

uint8_t GImageLoaderTIF::saveTo(GStream& stream, GImage& image)
{
    return saveAs(stream, image, kStreamName);
}

uint8_t GImageLoaderTIF::saveAs(GStream& stream, GImage& image, const char* name)
{
    int value = 0;
    encodeParams.getInt("Compression", value);
    const Compression compression = compressionOf(value);
    if (image.layers.count() < 1 || !image.layers[0].pixels)
        return kResultNoPixelBuffer;
    const GLayerDesc& layer = image.layers[0];
    if (gloader::checkDimensions(layer.width, layer.height) != kResultOk)
        return kResultBadHeader;

    TiffHandle handle(stream);
    if (!handle.openForWriting(name)) {
        TIFFError(name, "Can not open output image");
        return kResultIOError;
    }
    TIFF* tif = handle.get();
    const uint32_t width = uint32_t(layer.width);
    const uint32_t height = uint32_t(layer.height);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    // libtiff's default for the uncompressed strip of about 8 kB; the tag
    // keeps it even where the image has fewer rows.
    const uint32_t defaultRows = std::max<uint32_t>(TIFFDefaultStripSize(tif, 0), 1);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, defaultRows);
    const uint32_t rows = std::min(defaultRows, height);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression.tag);
    if (compression.predictor)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, double(float(image.xResolution)));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, double(float(image.yResolution)));

    const int64_t stripBytes = int64_t(width) * rows * 3;
    std::unique_ptr<MemChunk> strip(MemSrv::current().newChunk(int32_t(stripBytes), false));
    if (!strip)
        return kResultNoMemory;
    if (image.progress)
        image.progress->begin(height);
    for (uint32_t s = 0; int64_t(s) * rows < height; ++s) {
        const int64_t first = int64_t(s) * rows;
        // The last strip holds only the rows left.
        const int64_t count = std::min<int64_t>(rows, int64_t(height) - first);
        const uint8_t* source = layer.pixels + first * width * 4;
        uint8_t* target = strip->data();
        for (int64_t i = 0; i < count * width; ++i, source += 4, target += 3) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        }
        if (TIFFWriteEncodedStrip(tif, s, strip->data(), tmsize_t(count * width * 3)) < 0) {
            lastError = "TIFF: strip not written";
            return kResultCodecFailed;
        }
        if (image.progress)
            image.progress->step(uint32_t(first + count));
    }
    if (!handle.flush()) {
        lastError = "TIFF: directory not written";
        return kResultCodecFailed;
    }
    return kResultOk;
}

uint8_t GImageLoaderTIF::open(const GString& path, GImage& image, GPreviewRequest* preview)
{
    const std::unique_ptr<GFileStream> file = gloader::openFile(path, false);
    if (!file)
        return kResultNotThisFormat;
    return openFrom(*file, image, preview);
}

uint8_t GImageLoaderTIF::readPixels(const GString& path, GImage& image)
{
    const std::unique_ptr<GFileStream> file = gloader::openFile(path, false);
    if (!file)
        return kResultNotThisFormat;
    return readPixelsFrom(*file, image);
}

uint8_t GImageLoaderTIF::save(const GString& path, GImage& image)
{
    const std::unique_ptr<GFileStream> file = gloader::openFile(path, true);
    if (!file) {
        TIFFError(path.c_str(), "Can not open output image");
        return kResultIOError;
    }
    uint8_t result = saveAs(*file, image, path.c_str());
    if (!file->close() && result == kResultOk)
        result = kResultIOError;
    return result;
}
