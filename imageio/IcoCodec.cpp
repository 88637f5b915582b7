/*
 * Decodes the best image of an icon file into a raster and writes icon files that hold a single
 * image. decodeFile walks the directory, has describe judge the entries by their own first bytes,
 * then loads the chosen entry whole and passes it to decodeBitmap or decodePng. Both decoders
 * leave four-byte pixels, top row first, with the fourth byte 0. Failures end in fail or
 * failForMemory, which release the raster before setting the reason. encodeFile builds the
 * complete file in memory and writes it in one call.
 */
#include "IcoCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "GByteOrder.h"
#include "GCxImageLoader.h"
#include "GFileStream.h"
#include "GLoaderUtil.h"
#include "PngChunks.h"

namespace icocodec {

namespace {

constexpr int kDirectoryHeader = 6;
constexpr int kDirectoryEntry = 16;
constexpr int kBitmapHeader = 40;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// What the first 33 bytes of a PNG entry (signature and IHDR) must say.
constexpr int kPngHead = 33;

bool fail(GCxRaster& raster, const GString& what)
{
    raster.release();
    raster.errorText = GString("ICO: ") + what;
    return false;
}

// Has the same signature as fail, which lets decodePng choose between the two in one expression.
// The flag is set last, so nothing that fail does to the raster can reset it.
bool failForMemory(GCxRaster& raster, const GString& what)
{
    fail(raster, what);
    raster.outOfMemory = true;
    return false;
}

// An entry as its own header describes it.
struct Entry {
    // Offset and size come from the directory, the fields below from describe. With 64 bits, the
    // sum of two unsigned 32-bit values cannot overflow in decodeFile's bounds check.
    int64_t offset = 0;
    int64_t size = 0;
    bool png = false;
    int64_t width = 0;
    int64_t height = 0;
    int bitsPerPixel = 0;  // as stored: the BMP bit count, or the PNG's bits a pixel
};

// The entry's size and bit count from its first bytes; false for an entry
// that is neither a BMP nor a PNG image.
bool describe(const uint8_t* head, int64_t available, Entry& entry)
{
    // The signature is tested first, because the BMP test would read the same bytes as a header
    // size. The 33 bytes are signature 8, chunk length and type 8, IHDR data 13 and CRC 4.
    if (available >= kPngHead && std::memcmp(head, kPngSignature, 8) == 0) {
        if (std::memcmp(head + 12, "IHDR", 4) != 0)
            return false;
        entry.png = true;
        entry.width = gbytes::getBE32(head + 16);
        entry.height = gbytes::getBE32(head + 20);
        const int depth = head[24];
        // Samples per pixel by PNG colour type: grey 1, RGB 3, palette 1, grey with alpha 2, RGBA
        // 4. The zeros are types the standard does not define, and they make the result false. An
        // 8-bit RGBA entry counts as 8 * 4 = 32 bits.
        static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
        const int type = head[25];
        const int channels = type <= 6 ? kChannels[type] : 0;
        entry.bitsPerPixel = type == 3 ? depth : depth * channels;
        // PNG sizes stop at 2^31 - 1, which keeps the area in 64 bits.
        return channels > 0 && entry.width >= 1 && entry.height >= 1 && entry.width <= INT32_MAX &&
               entry.height <= INT32_MAX;
    }
    if (available < kBitmapHeader || gbytes::getLE32(head) < uint32_t(kBitmapHeader))
        return false;
    entry.png = false;
    entry.width = int32_t(gbytes::getLE32(head + 4));
    // The stored height counts colour rows and mask rows, so 64 means 32 rows of picture. The
    // signed reading lets negative heights fail the test below, and a stored 1 halves to 0 and
    // fails too.
    entry.height = int32_t(gbytes::getLE32(head + 8)) / 2;
    entry.bitsPerPixel = gbytes::getLE16(head + 14);
    return entry.width >= 1 && entry.height >= 1;
}

// ---- BMP entries --------------------------------------------------------

bool decodeBitmap(const uint8_t* data, int64_t size, GCxRaster& raster)
{
    // These fixed offsets rely on decodeFile, which passes on entries of at least 40 bytes.
    const int64_t headerSize = gbytes::getLE32(data);
    const int64_t width = int32_t(gbytes::getLE32(data + 4));
    const int64_t storedHeight = int32_t(gbytes::getLE32(data + 8));
    const int bits = gbytes::getLE16(data + 14);
    const uint32_t compression = gbytes::getLE32(data + 16);
    const int64_t coloursUsed = gbytes::getLE32(data + 32);
    if (headerSize > size)
        return fail(raster, "the bitmap header is longer than its entry");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return fail(raster, GString().format("%d bits per pixel are not supported", bits));
    if (compression != 0)
        return fail(raster, GString().format("bitmap compression %u is not supported", compression));
    // The stored height covers the colours and the AND mask below them.
    const int64_t height = storedHeight / 2;
    if (gloader::checkDimensions(width, height) != kResultOk)
        return fail(raster, GString().format("bitmap size %lld x %lld out of range", (long long)width,
                                             (long long)storedHeight));
    // A colour count of 0 stands for the full palette of the depth, 16 entries at 4 bits. At 24
    // and 32 bits a stored count still matters, since such a palette takes up space before the
    // pixels.
    const int64_t paletteEntries = bits <= 8 ? (coloursUsed ? coloursUsed : int64_t(1) << bits) : coloursUsed;
    if (paletteEntries > 256)
        return fail(raster, GString().format("a palette of %lld entries", (long long)paletteEntries));
    // Rows are padded to whole 32-bit words: 33 pixels at 1 bit take (33 + 31) / 32 * 4 = 8 bytes,
    // 5 pixels at 24 bits take (120 + 31) / 32 * 4 = 16.
    const int64_t colourStride = (width * bits + 31) / 32 * 4;
    const int64_t colourStart = headerSize + paletteEntries * 4;
    if (colourStart + colourStride * height > size)
        return fail(raster, "the bitmap's pixels are cut short");
    if (!raster.allocate(uint32_t(width), uint32_t(height)))
        return failForMemory(raster, "no memory for the bitmap");

    // Indices past the palette show black.
    uint8_t palette[256 * 4] = {};
    // A 4-bit entry that declares 20 colours gets 16 of them copied, while colourStart still steps
    // over all 20. Three bytes are copied per colour, so the fourth stays 0 and reaches the pixels
    // that way.
    for (int64_t i = 0; i < paletteEntries && i < (int64_t(1) << (bits <= 8 ? bits : 8)); ++i)
        std::memcpy(palette + i * 4, data + headerSize + i * 4, 3);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = data + colourStart + (height - 1 - y) * colourStride;
        uint8_t* out = raster.pixels() + y * width * 4;
        for (int64_t x = 0; x < width; ++x, out += 4) {
            switch (bits) {
            // The leftmost pixel is in the top bit: x = 10 is bit 7 - 2 = 5 of byte 1.
            case 1: std::memcpy(out, palette + ((row[x >> 3] >> (7 - (x & 7))) & 1) * 4, 4); break;
            case 4: std::memcpy(out, palette + ((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15) * 4, 4); break;
            case 8: std::memcpy(out, palette + row[x] * 4, 4); break;
            case 24:
                std::memcpy(out, row + x * 3, 3);
                out[3] = 0;
                break;
            default:
                std::memcpy(out, row + x * 4, 3);
                out[3] = 0;
                break;
            }
        }
    }
    // The AND mask after the colours only says which pixels a drawing leaves
    // out; it is not read, and an entry that lacks it is taken as it is.
    raster.bitsPerPixel = uint16_t(bits <= 8 ? bits : 24);
    return true;
}

// ---- PNG entries --------------------------------------------------------

struct PngSource {
    const uint8_t* data;
    std::size_t size;
    std::size_t position;
    // Kept in decodePng's frame, because readPng returns a pointer to this text after its own
    // frame is gone.
    char message[128];
    bool noMemory;
};

// Hands libpng the next count bytes of the entry. position stays at or below size, so the
// subtraction cannot wrap, and png_error does not return, so a short entry never reaches the copy.
void pngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "the PNG entry is cut short");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// libpng requires that an error handler does not return, hence the jump to readPng's setjmp. The
// text is copied first, cut to 127 characters, since it may sit in a buffer of the frames being
// left.
void pngError(png_structp png, png_const_charp message)
{
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp)
{
}

// The rows of a PNG entry as blue, green, red, alpha. Only plain C data
// lives in this frame, since libpng's errors leave it through longjmp. The
// raster's pixels are allocated before the jump point can be reached again.
// Returns null or the error text (in source.message).
const char* readPng(PngSource& source, GCxRaster& raster, int& bitsPerPixel)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
    if (!png)
        return "libpng could not start";
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "libpng could not start";
    }
    // Errors from the libpng calls below and the explicit png_error calls arrive here. png and
    // info are set before setjmp and stay unchanged until they are destroyed, so their values are
    // still defined after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return source.message;
    }
    png_set_read_fn(png, &source, pngRead);
    pngchunks::skipUnusedChunks(png, false);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (gloader::checkDimensions(width, height) != kResultOk)
        png_error(png, "the PNG entry's size is out of range");
    // Deflate codes at most 1032 bytes in one; the rows must fit what is left.
    const int64_t rowBytes = int64_t(png_get_rowbytes(png, info)) + 1;
    // The 1 added to rowBytes is the filter byte of each row. With 1000 bytes left the limit is
    // 1000 * 1032 + 1032 = 1033032, so a tiny entry claiming a huge picture is refused before
    // memory is taken.
    if (rowBytes * height > int64_t(source.size - source.position) * 1032 + 1032)
        png_error(png, "the PNG entry's rows cannot be in its bytes");
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        bitsPerPixel = depth <= 1 ? 1 : (depth <= 4 ? 4 : 8);
    else if (colourType == PNG_COLOR_TYPE_GRAY && depth <= 8)
        bitsPerPixel = 8;
    else
        bitsPerPixel = 24;
    // Together these bring the PNG colour types to 8-bit blue, green, red and a fourth byte. The
    // filler is added where no alpha channel exists, so pictures with and without alpha both end
    // at four bytes a pixel, which the check below demands because rows go straight into the
    // raster.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        png_error(png, "the PNG entry does not expand to four bytes a pixel");
    if (!raster.allocate(width, height)) {
        source.noMemory = true;
        png_error(png, "no memory for the PNG entry");
    }
    // An interlaced picture takes 7 passes, each adding pixels to what the rows already hold, so
    // the same rows must be passed in again. Other pictures take one pass.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, raster.pixels() + int64_t(y) * width * 4, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // Only the colours are kept.
    uint8_t* p = raster.pixels();
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
        p[i * 4 + 3] = 0;
    return nullptr;
}

bool decodePng(const uint8_t* data, int64_t size, GCxRaster& raster)
{
    PngSource source{data, std::size_t(size), 0, {}, false};
    int bitsPerPixel = 24;
    if (const char* error = readPng(source, raster, bitsPerPixel))
        return (source.noMemory ? failForMemory : fail)(raster, GString("PNG entry: ") + error);
    raster.bitsPerPixel = uint16_t(bitsPerPixel);
    return true;
}

// The stream seeks by a signed 32-bit offset, so a larger one is refused instead of wrapping. A
// short read counts as failure.
bool readAt(GStream& stream, int64_t offset, uint8_t* out, int64_t count)
{
    return offset <= INT32_MAX && stream.seek(int32_t(offset), GStream::OriginBegin) &&
           stream.read(out, int(count)) == int(count);
}

}  // namespace

bool decodeFile(const GString& path, GCxRaster& raster)
{
    std::unique_ptr<GFileStream> stream;
    try {
        stream.reset(new GFileStream(path, GFileStream::OpenExisting, GStream::AccessRead));
    } catch (...) {
        return fail(raster, "the file cannot be opened");
    }
    const int64_t fileSize = stream->bytesLeft();
    uint8_t header[kDirectoryHeader];
    if (fileSize < kDirectoryHeader || stream->read(header, kDirectoryHeader) != kDirectoryHeader)
        return fail(raster, "the file is too short for an icon directory");
    const uint16_t count = gbytes::getLE16(header + 4);
    if (gbytes::getLE16(header) != 0 || gbytes::getLE16(header + 2) != 1 || count == 0)
        return fail(raster, "not an icon file");
    if (kDirectoryHeader + int64_t(count) * kDirectoryEntry > fileSize)
        return fail(raster, "the icon directory is cut short");
    std::vector<uint8_t> directory(std::size_t(count) * kDirectoryEntry);
    if (stream->read(directory.data(), int(directory.size())) != int(directory.size()))
        return fail(raster, "the icon directory is cut short");

    // The largest image, of equal sizes the one with the most bits a pixel.
    Entry best;
    bool found = false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* d = directory.data() + i * kDirectoryEntry;
        Entry entry;
        entry.size = gbytes::getLE32(d + 8);
        entry.offset = gbytes::getLE32(d + 12);
        // An entry that reaches past the end of the file or cannot hold a 40-byte header is
        // skipped, so one broken entry does not hide the usable ones.
        if (entry.offset + entry.size > fileSize || entry.size < kBitmapHeader)
            continue;
        uint8_t head[kBitmapHeader];
        if (!readAt(*stream, entry.offset, head, kBitmapHeader) || !describe(head, kBitmapHeader, entry))
            continue;
        // The sizes are those describe found in the image itself; the directory's own size and
        // depth fields are not consulted. The strict comparisons keep the earlier of two equals:
        // 32 x 32 at 32 bits replaces 32 x 32 at 8, but a second one at 32 does not.
        const int64_t area = entry.width * entry.height;
        const int64_t bestArea = best.width * best.height;
        if (!found || area > bestArea || (area == bestArea && entry.bitsPerPixel > best.bitsPerPixel)) {
            best = entry;
            found = true;
        }
    }
    if (!found)
        return fail(raster, "no entry of the directory holds a BMP or PNG image");

    std::vector<uint8_t> data;
    try {
        data.resize(std::size_t(best.size));
    } catch (const std::bad_alloc&) {
        return failForMemory(raster, "no memory for the entry");
    }
    if (!readAt(*stream, best.offset, data.data(), best.size))
        return fail(raster, "the entry cannot be read");
    if (!(best.png ? decodePng(data.data(), best.size, raster) : decodeBitmap(data.data(), best.size, raster)))
        return false;
    raster.xResolution = 0;
    raster.yResolution = 0;
    raster.errorText = GString();
    return true;
}

bool encodeFile(const GString& path, const uint8_t* pixels, uint32_t width, uint32_t height, GString& error)
{
    // Checked first, because the directory has one byte per side and the 32-bit sums below count
    // on small sides: the largest image takes 40 + (768 + 32) * 256 = 204840 bytes.
    if (width < 1 || height < 1 || width > 256 || height > 256) {
        error.format("ICO: %u x %u pixels do not fit an icon (at most 256 x 256)", width, height);
        return false;
    }
    const uint32_t colourStride = (width * 3 + 3) & ~3u;
    const uint32_t maskStride = (width + 31) / 32 * 4;
    const uint32_t imageBytes = kBitmapHeader + (colourStride + maskStride) * height;
    const uint32_t offset = kDirectoryHeader + kDirectoryEntry;
    // The zero fill supplies the fields not set below, such as the compression, and also the row
    // padding and the mask.
    std::vector<uint8_t> file(offset + imageBytes, 0);
    uint8_t* p = file.data();
    gbytes::putLE16(p + 2, 1);  // an icon
    gbytes::putLE16(p + 4, 1);  // one image
    uint8_t* entry = p + kDirectoryHeader;
    entry[0] = uint8_t(width == 256 ? 0 : width);
    entry[1] = uint8_t(height == 256 ? 0 : height);
    gbytes::putLE16(entry + 4, 1);
    gbytes::putLE16(entry + 6, 24);
    gbytes::putLE32(entry + 8, imageBytes);
    gbytes::putLE32(entry + 12, offset);
    uint8_t* bitmap = p + offset;
    gbytes::putLE32(bitmap + 0, kBitmapHeader);
    gbytes::putLE32(bitmap + 4, width);
    gbytes::putLE32(bitmap + 8, height * 2);
    gbytes::putLE16(bitmap + 12, 1);
    gbytes::putLE16(bitmap + 14, 24);
    gbytes::putLE32(bitmap + 20, (colourStride + maskStride) * height);
    // Rows bottom-up; the AND mask after them stays 0: every pixel opaque.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* source = pixels + int64_t(y) * width * 4;
        uint8_t* row = bitmap + kBitmapHeader + int64_t(height - 1 - y) * colourStride;
        for (uint32_t x = 0; x < width; ++x)
            std::memcpy(row + x * 3, source + x * 4, 3);
    }
    try {
        GFileStream out(path, GFileStream::OpenAlwaysTruncate, GStream::AccessReadWrite);
        const bool written = out.write(file.data(), int(file.size())) == int(file.size());
        // close stands first so that it runs after a short write too; a failure it reports also
        // makes the call fail.
        if (out.close() && written)
            return true;
    } catch (const std::exception&) {
    }
    error = "ICO: the file cannot be written";
    return false;
}

}  // namespace icocodec
