/*
 * Reads Photo CD files by name, either decoding an uncompressed pack here or handing the two coded
 * sizes to the decoder library. open checks the header, adds a layer with the size of resolution 3
 * and, for a preview, decodes a whole pack into a temporary buffer and samples it down. readPixels
 * opens the file anew, picks its route from the Resolution parameter and fills layer 0, whose
 * buffer must already exist. The plain route turns the picture while placing pixels, so width and
 * height are swapped beforehand for quarter turns.
 */
#include "GImageLoaderPCD.h"

#include <cstring>
#include <new>
#include <vector>

#include "GException.h"
#include "GFileStream.h"
#include "GLoaderUtil.h"
#include "PcdDecoder.h"
#include "ProgressListener.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatPCD, "Kodak Photo CD", "pcd", false, false, false, true, false};

// A file holding the three plain resolutions and nothing more.
constexpr int64_t kPlainPacksSize = 786432;

// An uncompressed image pack: where it starts and its landscape size.
struct Pack {
    int32_t offset;
    int32_t width;
    int32_t height;
};

// Indexed by resolution minus 1. A pack takes width * height * 3 / 2 bytes, so the last one ends
// at 196608 + 589824 = 786432, which is kPlainPacksSize.
constexpr Pack kPacks[3] = {{0x2000, 192, 128}, {0xB800, 384, 256}, {0x30000, 768, 512}};

bool bytesAre(const uint8_t* bytes, const char* text)
{
    return std::memcmp(bytes, text, std::strlen(text)) == 0;
}

// The checks every access makes; the orientation (0 to 3) on success.
// LimitResolution tells whether the file holds the plain packs only.
uint8_t testHeader(GFileStream& stream, GParamSet& params, int& orientation)
{
    uint8_t bytes[7];
    if (!stream.seek(2048, GStream::OriginBegin) || stream.read(bytes, 7) != 7)
        return kResultIOError;
    if (!bytesAre(bytes, "PCD_IPI"))
        return kResultNotThisFormat;
    // The position at the end of the file serves as its size; anything shorter than the three
    // packs is refused before a pack is read.
    if (!stream.seek(0, GStream::OriginEnd))
        return kResultIOError;
    const int64_t size = stream.tell();
    if (size < kPlainPacksSize)
        return kResultUnsupportedVariant;
    params.setBool("LimitResolution", size == kPlainPacksSize);
    if (!stream.seek(0, GStream::OriginBegin) || stream.read(bytes, 7) != 7)
        return kResultIOError;
    if (bytesAre(bytes, "PCD_OPA"))
        return kResultUnsupportedVariant;
    uint8_t flags = 0;
    if (!stream.seek(72, GStream::OriginBegin) || stream.read(&flags, 1) != 1)
        return kResultIOError;
    orientation = flags & 3;
    return kResultOk;
}

// Rounds to nearest by adding a half before the cast cuts the fraction: 140.75 gives 141. The
// clamping comes before the cast because converting a double outside the range of uint8_t is
// undefined.
uint8_t toByte(double value)
{
    value += 0.5;
    if (value <= 0.0)
        return 0;
    if (value >= 255.0)
        return 255;
    return uint8_t(value);
}

// Decodes a pack into pixels (blue, green, red; the fourth byte untouched),
// turned by the orientation: the buffer is the pack's width wide for 0 and 2,
// its height wide for 1 and 3.
uint8_t decodePack(GFileStream& stream, const Pack& pack, int orientation, uint8_t* pixels)
{
    const int32_t w = pack.width;
    const int32_t h = pack.height;
    if (!stream.seek(pack.offset, GStream::OriginBegin))
        return kResultIOError;
    // One group codes two picture lines: two luma rows of w bytes, then two chroma rows of w / 2
    // bytes each, 3 * w in all.
    std::vector<uint8_t> group(size_t(w) * 3);
    for (int32_t k = 0; k < h / 2; ++k) {
        if (stream.read(group.data(), int(group.size())) != int(group.size()))
            return kResultIOError;
        const uint8_t* c1Row = group.data() + size_t(w) * 2;
        const uint8_t* c2Row = c1Row + w / 2;
        for (int32_t line = 0; line < 2; ++line) {
            const int32_t y = 2 * k + line;
            const uint8_t* yRow = group.data() + size_t(w) * size_t(line);
            for (int32_t x = 0; x < w; ++x) {
                const double luma = 1.407488 * yRow[x];
                // Each chroma sample serves a block of 2 x 2 pixels, through x / 2 here and the
                // same rows for both lines. At 156 and 137 the chroma terms vanish and the pixel
                // is grey: luma byte 100 then gives 141 in all three channels.
                const double c1 = double(int(c1Row[x / 2]) - 156);
                const double c2 = double(int(c2Row[x / 2]) - 137);
                int64_t at = 0;
                // Case 1 is a quarter turn counterclockwise, 2 a half turn, the default a quarter
                // turn clockwise. With a 192 x 128 pack and case 1, the stored top left pixel
                // lands at 191 * 128 = 24448, the start of the last row.
                switch (orientation) {
                case 0: at = int64_t(y) * w + x; break;
                case 1: at = int64_t(w - 1 - x) * h + y; break;
                case 2: at = int64_t(h - 1 - y) * w + (w - 1 - x); break;
                default: at = int64_t(x) * h + (h - 1 - y); break;
                }
                uint8_t* out = pixels + at * 4;
                out[0] = toByte(luma + 2.0360448 * c1);
                out[1] = toByte(luma - 0.3954176 * c1 - 0.67392 * c2);
                out[2] = toByte(luma + 1.3230336 * c2);
            }
        }
    }
    return kResultOk;
}

bool portrait(int orientation)
{
    return orientation == 1 || orientation == 3;
}

// 4Base and 16Base through the decoder: the whole image in its stored
// orientation, line by line into layer 0. Every decoder failure is 1.
uint8_t readCoded(const GString& path, GImage& image, int resolution)
{
    PcdImage pcd;
    if (pcdOpen(pcd, path.c_str()) < 0)
        return kResultIOError;
    const int rotation = pcdRotation(pcd, 0);
    int left = 0, top = 0, width = 0, height = 0;
    // The size comes from pcdSelect, not from kPacks, and the picture must be decoded before its
    // lines are read below.
    if (pcdSelect(pcd, resolution, 0, rotation, &left, &top, &width, &height) != 0 || pcdDecode(pcd) != 0)
        return kResultIOError;
    if (gloader::checkReadSize(image, 0, width, height) != kResultOk || !image.layers[0].pixels)
        return kResultBadHeader;
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(size_t(width) * 3);
    } catch (const std::bad_alloc&) {
        return kResultNoMemory;
    }
    if (image.progress)
        image.progress->begin(uint32_t(height));
    for (int y = 0; y < height; ++y) {
        if (pcdReadLine(pcd, y, rgb.data()) != 0)
            return kResultIOError;
        uint8_t* out = image.layers[0].pixels + int64_t(y) * width * 4;
        // The decoder's lines are red, green, blue; the layer wants blue first, and its fourth
        // byte is left alone.
        for (int x = 0; x < width; ++x, out += 4) {
            out[0] = rgb[size_t(x) * 3 + 2];
            out[1] = rgb[size_t(x) * 3 + 1];
            out[2] = rgb[size_t(x) * 3];
        }
        if (image.progress)
            image.progress->step(uint32_t(y));
    }
    return kResultOk;
}

}  // namespace

GImageLoaderPCD::GImageLoaderPCD() : GFileImageLoader(kTraits)
{
    decodeParams.setBool("LimitResolution", false);
    decodeParams.setInt("Resolution", 3);
}

uint8_t GImageLoaderPCD::open(const GString& path, GImage& image, GPreviewRequest* preview)
{
    try {
        GFileStream stream(path, GFileStream::OpenExisting, GStream::AccessRead);
        int orientation = 0;
        const uint8_t result = testHeader(stream, decodeParams, orientation);
        if (result != kResultOk)
            return result;
        image.pixelFormat = 24;
        GLayerDesc layer;
        // The layer gets the size of resolution 3 whatever the Resolution parameter says or
        // whichever pack feeds the preview.
        layer.width = portrait(orientation) ? 512 : 768;
        layer.height = portrait(orientation) ? 768 : 512;
        image.addLayer(layer);
        if (!preview)
            return kResultOk;

        // Small boxes take their pixels from the smallest pack.
        const Pack& pack = preview->boxWidth < 512 ? kPacks[0] : kPacks[2];
        const int32_t w = portrait(orientation) ? pack.height : pack.width;
        const int32_t h = portrait(orientation) ? pack.width : pack.height;
        std::vector<uint8_t> pixels;
        try {
            pixels.assign(size_t(w) * size_t(h) * 4, 0);
        } catch (const std::bad_alloc&) {
            return kResultNoMemory;
        }
        const uint8_t decoded = decodePack(stream, pack, orientation, pixels.data());
        if (decoded != kResultOk)
            return decoded;
        gloader::PreviewFit fit;
        if (!gloader::fitPreview(w, h, *preview, fit))
            return kResultBadHeader;
        for (int32_t y = 0; y < fit.height; ++y) {
            uint8_t* target = gloader::previewRow(*preview, y);
            const int64_t row = fit.sourceRow(y);
            // A preview row that falls below the picture has no source line and is cleared
            // instead.
            if (row >= h)
                std::memset(target, 0, size_t(fit.width) * 4);
            else
                gloader::samplePreviewRow(fit, pixels.data() + row * w * 4, w, target);
        }
        return kResultOk;
    } catch (const GExFileStreamError&) {
        return kResultIOError;
    }
}

uint8_t GImageLoaderPCD::readPixels(const GString& path, GImage& image)
{
    int resolution = 3;
    decodeParams.getInt("Resolution", resolution);
    // The coded sizes leave before testHeader, so this route neither updates LimitResolution nor
    // gives the result codes of that check.
    if (resolution == 4 || resolution == 5)
        return readCoded(path, image, resolution);
    if (resolution < 1 || resolution > 5)
        return kResultNoSuchResolution;
    try {
        GFileStream stream(path, GFileStream::OpenExisting, GStream::AccessRead);
        int orientation = 0;
        const uint8_t result = testHeader(stream, decodeParams, orientation);
        if (result != kResultOk)
            return result;
        // Only 1 to 3 get this far, which keeps the index within the three packs.
        const Pack& pack = kPacks[resolution - 1];
        const int32_t w = portrait(orientation) ? pack.height : pack.width;
        const int32_t h = portrait(orientation) ? pack.width : pack.height;
        if (gloader::checkReadSize(image, 0, w, h) != kResultOk || !image.layers[0].pixels)
            return kResultBadHeader;
        return decodePack(stream, pack, orientation, image.layers[0].pixels);
    } catch (const GExFileStreamError&) {
        return kResultIOError;
    } catch (const std::bad_alloc&) {
        return kResultNoMemory;
    }
}
