/*
 * Reads and writes integer fields on a stream, checks image sizes and scales rows down for
 * previews. fitPreview comes first in a preview: it fills the PreviewFit that samplePreviewRow
 * steps through, while previewRow finds the target row. The checks answer with result codes, and
 * nothing is kept between calls.
 */
#include "GLoaderUtil.h"

#include <cstring>

#include "GByteOrder.h"
#include "GException.h"
#include "GFileStream.h"
#include "GStream.h"

namespace gloader {

namespace {

// A field of N bytes, decoded or encoded by one of the gbytes helpers.
template <int N, typename T>
bool readField(GStream& stream, T& value, T (*decode)(const uint8_t*))
{
    uint8_t bytes[N] = {};
    const bool ok = stream.read(bytes, N) == N;
    value = ok ? decode(bytes) : 0;
    return ok;
}

template <int N, typename T>
bool writeField(GStream& stream, T value, void (*encode)(uint8_t*, T))
{
    uint8_t bytes[N];
    encode(bytes, value);
    return stream.write(bytes, N) == N;
}

bool fitsInt32(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

bool readBE16(GStream& stream, uint16_t& value) { return readField<2>(stream, value, gbytes::getBE16); }
bool readBE32(GStream& stream, uint32_t& value) { return readField<4>(stream, value, gbytes::getBE32); }
bool readLE16(GStream& stream, uint16_t& value) { return readField<2>(stream, value, gbytes::getLE16); }
bool readLE32(GStream& stream, uint32_t& value) { return readField<4>(stream, value, gbytes::getLE32); }
bool writeBE16(GStream& stream, uint16_t value) { return writeField<2>(stream, value, gbytes::putBE16); }
bool writeBE32(GStream& stream, uint32_t value) { return writeField<4>(stream, value, gbytes::putBE32); }
bool writeLE16(GStream& stream, uint16_t value) { return writeField<2>(stream, value, gbytes::putLE16); }
bool writeLE32(GStream& stream, uint32_t value) { return writeField<4>(stream, value, gbytes::putLE32); }

uint8_t checkDimensions(int64_t width, int64_t height)
{
    // Bounding each side first keeps the product below within 64 bits: at most 2^28 * 2^28 = 2^56.
    if (width < 1 || height < 1 || width > kMaxImagePixels || height > kMaxImagePixels)
        return kResultBadHeader;
    return width * height <= kMaxImagePixels ? kResultOk : kResultBadHeader;
}

uint8_t checkLayer(int64_t x, int64_t y, int64_t width, int64_t height)
{
    if (checkDimensions(width, height) != kResultOk)
        return kResultBadHeader;
    // x and y are tested before the sums, so x + width is formed only from small values and cannot
    // overflow 64 bits.
    if (!fitsInt32(x) || !fitsInt32(y) || !fitsInt32(x + width) || !fitsInt32(y + height))
        return kResultBadHeader;
    return kResultOk;
}

uint8_t checkBytesLeft(GStream& stream, int64_t needed)
{
    const int64_t left = stream.bytesLeft();
    return left < 0 || left >= needed ? kResultOk : kResultBadHeader;
}

uint8_t checkLayer(const GLayerDesc& layer)
{
    return checkLayer(layer.x, layer.y, layer.width, layer.height);
}

bool fitPreview(int64_t width, int64_t height, GPreviewRequest& request, PreviewFit& fit)
{
    const int64_t bw = request.boxWidth;
    const int64_t bh = request.boxHeight;
    if (bw < 1 || bh < 1 || width < 1 || height < 1 || !request.pixels)
        return false;
    int64_t pw = width;
    int64_t ph = height;
    if (width > bw || height > bh) {
        // This is bh / height < bw / width, cross-multiplied to stay in integers: the side with
        // the smaller scale fills the box. For 400 x 200 in 100 x 100, 40000 < 20000 is false, so
        // the width becomes 100 and the height 100 * 200 / 400 = 50.
        if (bh * width < bw * height) {
            pw = bh * width / height;
            ph = bh;
        } else {
            ph = bw * height / width;
            pw = bw;
        }
    }
    // The division can round a thin source down to nothing: 1000 x 1 in 100 x 100 gives height 0,
    // raised here to 1.
    pw = pw < 1 ? 1 : (pw > bw ? bw : pw);
    ph = ph < 1 ? 1 : (ph > bh ? bh : ph);
    fit.width = int32_t(pw);
    fit.height = int32_t(ph);
    fit.sourceWidth = width;
    fit.sourceHeight = height;
    // Rounding down keeps the last preview column inside the source: 400 to 100 gives a step of
    // 262144, and column 99 reads (99 * 262144) >> 16 = 396.
    fit.stepX = width * 65536 / pw;
    fit.stepY = height * 65536 / ph;
    request.previewWidth = fit.width;
    request.previewHeight = fit.height;
    return true;
}

uint8_t* previewRow(const GPreviewRequest& request, int32_t y)
{
    // Widened before multiplying, since the byte offset in a large box can pass 32 bits.
    return request.pixels + int64_t(y) * request.boxWidth * 4;
}

void samplePreviewRow(const PreviewFit& fit, const uint8_t* sourceRow, int64_t sourceWidth,
                      uint8_t* target)
{
    for (int32_t x = 0; x < fit.width; ++x, target += 4) {
        const int64_t column = fit.sourceColumn(x);
        if (column < sourceWidth)
            std::memcpy(target, sourceRow + column * 4, 4);
        else
            std::memset(target, 0, 4);
    }
}

uint8_t checkReadSize(const GImage& image, int index, int64_t width, int64_t height)
{
    // Tested before the cast to size_t, which would turn a negative index into a huge one.
    if (index < 0 || index >= image.layers.count())
        return kResultBadHeader;
    const GLayerDesc& layer = image.layers[std::size_t(index)];
    return layer.width == width && layer.height == height ? kResultOk : kResultBadHeader;
}

uint8_t checkSingleLayerSave(const GImage& image)
{
    // The count is settled first because layers[0] below needs a layer to exist.
    if (image.layers.count() != 1)
        return kResultLayerCount;
    const GLayerDesc& layer = image.layers[0];
    if (layer.pixelFormat != 32)
        return kResultPixelFormat;
    if (!layer.pixels)
        return kResultNoPixelBuffer;
    return checkDimensions(layer.width, layer.height);
}

std::unique_ptr<GFileStream> openFile(const GString& path, bool forWriting)
{
    // Only the stream's own error becomes null; another exception, such as bad_alloc from
    // make_unique, passes through to the caller.
    try {
        if (forWriting)
            return std::make_unique<GFileStream>(path, GFileStream::OpenAlwaysTruncate, GStream::AccessReadWrite);
        return std::make_unique<GFileStream>(path, GFileStream::OpenExisting, GStream::AccessRead);
    } catch (const GExFileStreamError&) {
        return nullptr;
    }
}

}  // namespace gloader
