/*
 * Saves an image's first layer as a GIF of at most 256 colours. The pixels are copied into a
 * 24-bit bitmap from which the quantiser derives a palette; the original 32-bit pixels are then
 * dithered to indices into that palette, and the encoder writes these out. The output file is
 * opened last, so a failure in an earlier step leaves an existing file untouched.
 */
#include "GImageLoaderGIF.h"

#include <cstring>
#include <new>
#include <vector>

#include "ColorQuantizer.h"
#include "GByteOrder.h"
#include "GFileStream.h"
#include "GLoaderUtil.h"
#include "GifCodec.h"
#include "PlatWinTypes.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatGIF, "CompuServe GIF", "gif", false, false, true, false, true};

}  // namespace

GImageLoaderGIF::GImageLoaderGIF() : GCxImageLoader(kTraits)
{
    encodeParams.setInt("Compression", 1);
}

// Only 256 colours: the saver warns.
void GImageLoaderGIF::addEncodingLimits(const GImage&, GEncodingLimits& limits) const
{
    limits.append(GEncodingLimit{GEncodingLimit::kColours, 1});
}

// Values other than 0 and 1 select LZW, so an out-of-range setting still maps to a coding.
int GImageLoaderGIF::codingOf(int compression)
{
    switch (compression) {
    case 0: return gifcodec::kCodingNone;
    case 1: return gifcodec::kCodingRle;
    default: return gifcodec::kCodingLzw;
    }
}

uint8_t GImageLoaderGIF::save(const GString& path, GImage& image)
{
    const uint8_t check = checkSaveInput(image);
    if (check != kResultOk)
        return check;
    const GLayerDesc& layer = image.layers[0];
    const uint32_t width = uint32_t(layer.width);
    const uint32_t height = uint32_t(layer.height);

    // The quantiser takes the picture as the kit holds it: a 24-bit bitmap
    // with rows bottom-up, each padded to four bytes.
    const int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    // A 40-byte header, then the rows: width 5 gives (15 + 3) & ~3 = 16 bytes a row, one of them
    // padding.
    const int64_t dibSize = 40 + stride * height;
    std::vector<uint8_t> dib;
    std::vector<uint8_t> indices;
    RGBQUAD palette[256] = {};
    try {
        // The zero fill matters: header fields not set below and the row padding keep it.
        dib.assign(std::size_t(dibSize), 0);
        indices.resize(std::size_t(width) * height);
    } catch (const std::bad_alloc&) {
        return kResultNoMemory;
    }
    uint8_t* header = dib.data();
    gbytes::putLE32(header + 0, 40);
    gbytes::putLE32(header + 4, width);
    gbytes::putLE32(header + 8, height);
    gbytes::putLE16(header + 12, 1);
    gbytes::putLE16(header + 14, 24);
    gbytes::putLE32(header + 20, uint32_t(stride * height));
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* source = layer.pixels + int64_t(y) * width * 4;
        uint8_t* row = dib.data() + 40 + int64_t(height - 1 - y) * stride;
        // Copies three of the four bytes, so alpha never reaches the quantiser.
        for (uint32_t x = 0; x < width; ++x)
            std::memcpy(row + x * 3, source + x * 4, 3);
    }
    {
        ColorQuantizer quantizer(256, 8);
        if (!quantizer.addImage(dib.data(), dib.size()))
            return kResultNoMemory;
        quantizer.palette(palette);
    }
    // Swapping with an empty vector releases the bitmap's memory before dithering; clear() would
    // keep the capacity.
    std::vector<uint8_t>().swap(dib);
    if (!gifcodec::ditherToPalette(layer.pixels, width, height, palette, indices.data()))
        return kResultNoMemory;

    // Starting value handed to getInt; the constructor stores 1, run-length, as the default.
    int compression = 2;
    encodeParams.getInt("Compression", compression);
    try {
        GFileStream out(path, GFileStream::OpenAlwaysTruncate, GStream::AccessReadWrite);
        const bool written = gifcodec::encode(out, indices.data(), width, height, palette, codingOf(compression));
        // close() stands first in the test so that it runs even when encoding failed.
        if (!out.close() || !written)
            return kResultCodecFailed;
    } catch (const std::exception&) {
        return kResultCodecFailed;
    }
    return kResultOk;
}
