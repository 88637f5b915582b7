#include "GImageLoaderBMP.h"

#include <cstring>
#include <new>
#include <vector>

#include "GByteOrder.h"
#include "GColor.h"
#include "GLoaderUtil.h"
#include "GStream.h"
#include "ProgressListener.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatBMP, "Windows Bitmap", "bmp;dib;rle", true, false, true, true, true};

constexpr int kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kMaxInfoHeaderSize = 64;
constexpr uint32_t kMaxPaletteEntries = 256;
// Compressions whose pixels are an embedded JPEG or PNG stream.
constexpr uint32_t kCompressionJpeg = 4;
constexpr uint32_t kCompressionPng = 5;

struct BmpHeader {
    int64_t start = 0;  // stream position of "BM"
    uint32_t dataOffset = 0;
    uint32_t infoSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // absolute
    bool topDown = false;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t xPixelsPerMeter = 0;
    uint32_t yPixelsPerMeter = 0;
    uint32_t coloursUsed = 0;
    // Blue, green, red; entries the file does not hold stay black.
    uint8_t palette[kMaxPaletteEntries][3] = {};

    int64_t storedRowSize() const { return ((int64_t(bitCount) * width - 1) / 32) * 4 + 4; }
    bool runLength() const { return bitCount <= 8 && compression != 0; }
};

int32_t signed32(uint32_t v)
{
    return int32_t(v);
}

// Both headers and the palette; the stream then stands at the pixel data.
uint8_t readHeaders(GStream& stream, BmpHeader& h)
{
    h.start = stream.tell();
    uint8_t file[kFileHeaderSize];
    const int got = stream.read(file, kFileHeaderSize);
    if (got < 2)
        return kResultIOError;
    if (file[0] != 'B' || file[1] != 'M')
        return kResultNotThisFormat;
    if (got < kFileHeaderSize)
        return kResultIOError;
    h.dataOffset = gbytes::getLE32(file + 10);

    uint32_t size = 0;
    if (!gloader::readLE32(stream, size))
        return kResultIOError;
    // Below 4 bytes the size field itself would not fit.
    if (size < 4)
        return kResultBadHeader;
    if (size > kMaxInfoHeaderSize)
        return kResultUnsupportedVariant;
    h.infoSize = size;
    uint8_t info[kMaxInfoHeaderSize] = {};
    const int rest = int(size - 4);
    if (rest > 0 && stream.read(info, rest) != rest)
        return kResultIOError;
    int entrySize = 4;
    int64_t width, height;
    if (size == kCoreHeaderSize) {
        width = int16_t(gbytes::getLE16(info));
        height = int16_t(gbytes::getLE16(info + 2));
        h.planes = gbytes::getLE16(info + 4);
        h.bitCount = gbytes::getLE16(info + 6);
        entrySize = 3;
    } else {
        width = signed32(gbytes::getLE32(info));
        height = signed32(gbytes::getLE32(info + 4));
        h.planes = gbytes::getLE16(info + 8);
        h.bitCount = gbytes::getLE16(info + 10);
        h.compression = gbytes::getLE32(info + 12);
        h.xPixelsPerMeter = gbytes::getLE32(info + 20);
        h.yPixelsPerMeter = gbytes::getLE32(info + 24);
        h.coloursUsed = gbytes::getLE32(info + 28);
    }
    const uint32_t entries = (h.dataOffset - size - kFileHeaderSize) / uint32_t(entrySize);
    if (h.coloursUsed == 0 && h.bitCount <= 8)
        h.coloursUsed = entries;
    if (width <= 0 || height == 0 || h.planes != 1)
        return kResultBadHeader;
    h.width = width;
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    if (gloader::checkDimensions(h.width, h.height) != kResultOk)
        return kResultBadHeader;
    if (entries > kMaxPaletteEntries || h.coloursUsed > kMaxPaletteEntries)
        return kResultBadHeader;
    // No decoder for other bit counts or for embedded JPEG and PNG data:
    // the layer would stay as it was.
    switch (h.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return kResultUnsupportedVariant;
    }
    if (h.compression == kCompressionJpeg || h.compression == kCompressionPng)
        return kResultUnsupportedVariant;
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t entry[4];
        if (stream.read(entry, entrySize) != entrySize)
            return kResultIOError;
        std::memcpy(h.palette[i], entry, 3);
    }
    // The pixel data may start after a gap (bit-field masks, or a palette
    // longer than its last whole entry).
    const int64_t data = h.start + int64_t(h.dataOffset);
    if (data > INT32_MAX || !stream.seek(int32_t(data), GStream::OriginBegin))
        return kResultIOError;
    // Plain rows are stored whole: a size the rest of the file cannot fill
    // is refused before a row is allocated for it.
    return h.runLength() ? uint8_t(kResultOk) : gloader::checkBytesLeft(stream, h.storedRowSize() * h.height);
}

PixelFormat pixelFormatOf(uint16_t bitCount)
{
    switch (bitCount) {
    case 1: return 101;
    case 4: return 104;
    case 8: return 108;
    default: return PixelFormat(bitCount);
    }
}

// Turns stored rows, in file order, into rows of 32-bit pixels (blue,
// green, red, alpha). Run-length data are one stream over all rows: the
// decoder keeps its position, so a delta that jumps rows ahead leaves the
// rows between (and the rest of the row it leaves) opaque black, and the
// row it lands on is taken up where it landed. The rows after the end of
// the picture stay empty.
class RowDecoder {
public:
    RowDecoder(const BmpHeader& header, bool decodeAlpha) : m_h(header), m_decodeAlpha(decodeAlpha) {}

    // 12 when no row buffer can be had; 1 when the stream holds less than
    // one stored row (checked first, so a header cannot make us allocate
    // far more than the file holds).
    uint8_t allocate(GStream& stream)
    {
        if (m_h.runLength())
            return kResultOk;
        const int64_t left = stream.bytesLeft();
        if (left >= 0 && left < m_h.storedRowSize())
            return kResultIOError;
        m_stored = new (std::nothrow) uint8_t[size_t(m_h.storedRowSize())];
        return m_stored ? kResultOk : kResultNoMemory;
    }
    ~RowDecoder() { delete[] m_stored; }
    RowDecoder(const RowDecoder&) = delete;
    RowDecoder& operator=(const RowDecoder&) = delete;

    // Decodes the next stored row into width pixels at out; false when the
    // data end early.
    bool next(GStream& stream, uint8_t* out)
    {
        const bool ok = m_h.runLength() ? nextRunLength(stream, out) : nextPlain(stream, out);
        ++m_row;
        return ok;
    }

private:
    void putIndex(uint8_t* out, int64_t x, unsigned index) const
    {
        uint8_t* p = out + x * 4;
        p[0] = m_h.palette[index][0];
        p[1] = m_h.palette[index][1];
        p[2] = m_h.palette[index][2];
        p[3] = 255;
    }

    bool nextPlain(GStream& stream, uint8_t* out)
    {
        const int64_t n = m_h.storedRowSize();
        if (stream.read(m_stored, int(n)) != n)
            return false;
        const uint8_t* s = m_stored;
        const int64_t w = m_h.width;
        switch (m_h.bitCount) {
        case 32:
            for (int64_t x = 0; x < w; ++x, s += 4, out += 4) {
                std::memcpy(out, s, 4);
                if (!m_decodeAlpha)
                    out[3] = 255;
            }
            break;
        case 24:
            for (int64_t x = 0; x < w; ++x, s += 3, out += 4) {
                out[0] = s[0];
                out[1] = s[1];
                out[2] = s[2];
                out[3] = 255;
            }
            break;
        case 16:
            for (int64_t x = 0; x < w; ++x, s += 2, out += 4) {
                const unsigned v = gbytes::getLE16(s);
                out[0] = uint8_t((v & 31) << 3);
                out[1] = uint8_t(((v >> 5) & 31) << 3);
                out[2] = uint8_t(((v >> 10) & 31) << 3);
                out[3] = 255;
            }
            break;
        default: {
            const int bits = m_h.bitCount;
            const unsigned mask = (1u << bits) - 1;
            for (int64_t x = 0; x < w; ++x) {
                const int64_t bit = x * bits;
                const unsigned byte = s[bit / 8];
                putIndex(out, x, (byte >> (8 - bits - bit % 8)) & mask);
            }
            break;
        }
        }
        return true;
    }

    // count pixels from the fields of value, cycling from its highest bits.
    void run(uint8_t* out, unsigned count, unsigned value)
    {
        const int bits = m_h.bitCount;
        const int fields = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (unsigned i = 0; i < count; ++i, ++m_x) {
            if (m_x >= m_h.width)
                continue;
            const int field = int(i % unsigned(fields));
            putIndex(out, m_x, (value >> (8 - bits * (field + 1))) & mask);
        }
    }

    bool nextRunLength(GStream& stream, uint8_t* out)
    {
        // The rows after the end of the picture get no pixels: they stay
        // empty (transparent), as a new layer's memory is.
        if (m_ended) {
            std::memset(out, 0, size_t(m_h.width) * 4);
            return true;
        }
        for (int64_t x = 0; x < m_h.width; ++x) {
            uint8_t* p = out + x * 4;
            p[0] = p[1] = p[2] = 0;
            p[3] = 255;
        }
        // Ended, or jumped past this row by a delta.
        if (m_ended || m_decoderRow > m_row)
            return true;
        for (;;) {
            uint8_t pair[2];
            if (stream.read(pair, 2) != 2)
                return false;
            if (pair[0] > 0) {
                run(out, pair[0], pair[1]);
                continue;
            }
            switch (pair[1]) {
            case 0:
                ++m_decoderRow;
                m_x = 0;
                return true;
            case 1:
                m_ended = true;
                return true;
            case 2: {
                uint8_t delta[2];
                if (stream.read(delta, 2) != 2)
                    return false;
                m_x += delta[0];
                if (delta[1] > 0) {
                    m_decoderRow += delta[1];
                    return true;
                }
                break;
            }
            default: {
                const unsigned n = pair[1];
                const int bits = m_h.bitCount;
                const int bytes = int((n * unsigned(bits) + 7) / 8);
                uint8_t data[256];
                const int padded = bytes + (bytes & 1);
                if (stream.read(data, padded) != padded)
                    return false;
                const unsigned mask = (1u << bits) - 1;
                for (unsigned i = 0; i < n; ++i, ++m_x) {
                    if (m_x >= m_h.width)
                        continue;
                    const unsigned bit = i * unsigned(bits);
                    putIndex(out, m_x, (data[bit / 8] >> (8 - bits - int(bit % 8))) & mask);
                }
                break;
            }
            }
        }
    }

    const BmpHeader& m_h;
    const bool m_decodeAlpha;
    uint8_t* m_stored = nullptr;
    int64_t m_row = 0;         // the stored row that next() decodes
    int64_t m_decoderRow = 0;  // the stored row the run-length data stand in
    int64_t m_x = 0;
    bool m_ended = false;
};

bool decodeAlphaOf(const GImageLoader& loader)
{
    bool on = false;
    if (loader.decodeParams.hasBool("DecodeAlpha"))
        loader.decodeParams.getBool("DecodeAlpha", on);
    return on;
}

// The picture row of a stored row.
int64_t pictureRow(const BmpHeader& h, int64_t stored)
{
    return h.topDown ? stored : h.height - 1 - stored;
}

uint8_t drawPreview(GStream& stream, const BmpHeader& h, bool decodeAlpha, GPreviewRequest& request)
{
    gloader::PreviewFit fit;
    if (!gloader::fitPreview(h.width, h.height, request, fit))
        return kResultBadHeader;
    RowDecoder decoder(h, decodeAlpha);
    if (const uint8_t code = decoder.allocate(stream))
        return code;
    std::vector<uint8_t> row;
    try {
        row.assign(size_t(h.width) * 4, 0);
    } catch (const std::bad_alloc&) {
        return kResultNoMemory;
    }
    // Preview rows in the order their picture rows are stored.
    int64_t stored = 0;
    for (int32_t i = 0; i < fit.height; ++i) {
        const int32_t y = h.topDown ? i : fit.height - 1 - i;
        const int64_t wanted = h.topDown ? fit.sourceRow(y) : h.height - 1 - fit.sourceRow(y);
        while (stored <= wanted) {
            if (!decoder.next(stream, row.data()))
                return kResultIOError;
            ++stored;
        }
        gloader::samplePreviewRow(fit, row.data(), h.width, gloader::previewRow(request, y));
    }
    return kResultOk;
}

}  // namespace

GImageLoaderBMP::GImageLoaderBMP() : GStreamImageLoader(kTraits)
{
    decodeParams.setBool("DecodeAlpha", false);
    encodeParams.setBool("EncodeAlpha", false);
}

uint8_t GImageLoaderBMP::open(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    BmpHeader h;
    const uint8_t code = readHeaders(stream, h);
    if (code != kResultOk)
        return code;
    GLayerDesc layer;
    layer.width = int32_t(h.width);
    layer.height = int32_t(h.height);
    layer.visible = true;
    image.addLayer(layer);
    image.xResolution = h.xPixelsPerMeter ? uint32_t(dotsPerMeterToDpi(h.xPixelsPerMeter)) : 0;
    image.yResolution = h.yPixelsPerMeter ? uint32_t(dotsPerMeterToDpi(h.yPixelsPerMeter)) : image.xResolution;
    image.pixelFormat = pixelFormatOf(h.bitCount);
    if (!preview)
        return kResultOk;
    return drawPreview(stream, h, decodeAlphaOf(*this), *preview);
}

uint8_t GImageLoaderBMP::readPixels(GStream& stream, GImage& image)
{
    BmpHeader h;
    const uint8_t code = readHeaders(stream, h);
    if (code != kResultOk)
        return code;
    if (gloader::checkReadSize(image, 0, h.width, h.height) != kResultOk)
        return kResultBadHeader;
    GLayerDesc& layer = image.layers[0];
    if (layer.pixelFormat != 32 || !layer.pixels)
        return kResultBadHeader;
    RowDecoder decoder(h, decodeAlphaOf(*this));
    if (const uint8_t code = decoder.allocate(stream))
        return code;
    if (image.progress)
        image.progress->begin(uint32_t(h.height));
    for (int64_t stored = 0; stored < h.height; ++stored) {
        uint8_t* out = layer.pixels + pictureRow(h, stored) * h.width * 4;
        if (!decoder.next(stream, out))
            return kResultIOError;
        if (image.progress)
            image.progress->step(uint32_t(stored + 1));
    }
    return kResultOk;
}

uint8_t GImageLoaderBMP::save(GStream& stream, GImage& image)
{
    if (const uint8_t check = gloader::checkSingleLayerSave(image))
        return check;
    const GLayerDesc& layer = image.layers[0];
    bool alpha = false;
    if (encodeParams.hasBool("EncodeAlpha"))
        encodeParams.getBool("EncodeAlpha", alpha);
    const int bitCount = alpha ? 32 : 24;
    const int64_t width = layer.width;
    const int64_t height = layer.height;
    const int64_t rowSize = ((bitCount * width - 1) / 32) * 4 + 4;
    const int64_t fileSize = height * rowSize + 54;

    uint8_t header[54] = {'B', 'M'};
    gbytes::putLE32(header + 2, uint32_t(fileSize));
    gbytes::putLE32(header + 10, 54);
    gbytes::putLE32(header + 14, kInfoHeaderSize);
    gbytes::putLE32(header + 18, uint32_t(width));
    gbytes::putLE32(header + 22, uint32_t(height));
    gbytes::putLE16(header + 26, 1);
    gbytes::putLE16(header + 28, uint16_t(bitCount));
    if (stream.write(header, 54) != 54)
        return kResultIOError;

    std::vector<uint8_t> row;
    try {
        row.assign(size_t(rowSize), 0);
    } catch (const std::bad_alloc&) {
        return kResultNoMemory;
    }
    if (image.progress)
        image.progress->begin(uint32_t(height));
    bool failed = false;
    for (int64_t done = 0; done < height; ++done) {
        const uint8_t* p = layer.pixels + (height - 1 - done) * width * 4;
        uint8_t* q = row.data();
        for (int64_t x = 0; x < width; ++x, p += 4) {
            *q++ = p[0];
            *q++ = p[1];
            *q++ = p[2];
            if (alpha)
                *q++ = p[3];
        }
        if (stream.write(row.data(), int(rowSize)) != rowSize)
            failed = true;
        if (image.progress)
            image.progress->step(uint32_t(done + 1));
    }
    return failed ? kResultIOError : kResultOk;
}
