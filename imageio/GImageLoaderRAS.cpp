#include "GImageLoaderRAS.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "GByteOrder.h"
#include "GLoaderReader_p.h"
#include "GLoaderUtil.h"
#include "GStream.h"
#include "ProgressListener.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatRAS, "Sun Rasterfile", "ras;rast;sun", false, false, true, false, false};

constexpr int kHeaderSize = 32;
constexpr uint32_t kMagic = 0x59A66A95;
constexpr uint32_t kTypeStandard = 1;
constexpr uint32_t kTypeRle = 2;
constexpr uint32_t kTypeRgb = 3;  // 24-bit pixels red first; the other types blue first
constexpr uint32_t kMapRgb = 1;
constexpr int kRleEscape = 0x80;

// Eight 32-bit big-endian values.
struct Header {
    uint32_t magic = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t length = 0;
    uint32_t type = 0;
    uint32_t mapType = 0;
    uint32_t mapLength = 0;
};

uint8_t readHeader(GStream& stream, Header& h)
{
    // A short header reads as zeros past its end; only an empty stream fails.
    uint8_t b[kHeaderSize] = {};
    if (stream.read(b, kHeaderSize) <= 0)
        return kResultIOError;
    uint32_t* fields[] = {&h.magic, &h.width, &h.height, &h.depth, &h.length, &h.type, &h.mapType, &h.mapLength};
    for (int i = 0; i < 8; ++i)
        *fields[i] = gbytes::getBE32(b + 4 * i);
    return h.magic == kMagic ? kResultOk : kResultNotThisFormat;
}

// Depths 1, 8 and 24 are read; 4 and 32 are known and not read; anything
// else is not a Sun raster depth.
uint8_t checkDepth(uint32_t depth)
{
    if (depth == 1 || depth == 8 || depth == 24)
        return kResultOk;
    return depth == 4 || depth == 32 ? kResultUnsupportedVariant : kResultBadHeader;
}

PixelFormat formatCode(uint32_t depth)
{
    return depth == 1 ? 101 : depth == 8 ? 108 : 24;
}

// Rows are padded to an even number of bytes.
int64_t rowBytes(const Header& h)
{
    const int64_t w = h.width;
    if (h.depth == 1)
        return ((w + 15) / 8) & ~int64_t(1);
    if (h.depth == 8)
        return (w + 1) & ~int64_t(1);
    return (3 * w + 1) & ~int64_t(1);
}

// 0 when what follows the header can hold the colour map and the rows:
// raw rows byte for byte, run-length ones at best three bytes for 256.
uint8_t checkDataFits(GStream& stream, const Header& h)
{
    const int64_t data = rowBytes(h) * int64_t(h.height);
    const bool raw = h.type <= kTypeRgb && h.type != kTypeRle;
    return gloader::checkBytesLeft(stream, int64_t(h.mapLength) + (raw ? data : (data + 255) / 256 * 3));
}

// The 8-bit colour tables, then the stream at the pixel data. An RGB map
// holds its entries as all reds, all greens, all blues, a third of the map
// each, of which the first 256 are used; every other map, and no map, gives
// the grey ramp. 1 when the stream cannot go past the map.
uint8_t readColourMap(GStream& stream, const Header& h, int32_t start, uint8_t (&tables)[3][256])
{
    const int64_t pixelData = int64_t(start) + kHeaderSize + h.mapLength;
    if (pixelData > INT32_MAX)
        return kResultIOError;
    if (h.depth == 8) {
        if (h.mapType == kMapRgb && h.mapLength > 0) {
            std::memset(tables, 0, sizeof tables);
            const int64_t perChannel = h.mapLength / 3;
            const int used = int(std::min<int64_t>(perChannel, 256));
            for (int c = 0; c < 3 && used > 0; ++c) {
                if (!stream.seek(int32_t(int64_t(start) + kHeaderSize + c * perChannel), GStream::OriginBegin))
                    break;
                stream.read(tables[c], used);
            }
        } else {
            for (int i = 0; i < 256; ++i)
                tables[0][i] = tables[1][i] = tables[2][i] = uint8_t(i);
        }
    }
    return stream.seek(int32_t(pixelData), GStream::OriginBegin) ? kResultOk : kResultIOError;
}

// The padded rows in order. Run-length data keep their count and value
// across rows, and their end reads as the byte 0xFF; raw rows are block
// reads, and once one comes up short nothing more is read. Other types read
// nothing.
class RowReader {
public:
    RowReader(GStream& stream, const Header& h) : m_in(stream), m_type(h.type) {}

    // Fills n bytes; the count that came from the data.
    int64_t read(uint8_t* target, int64_t n)
    {
        if (m_type == kTypeRle) {
            int64_t i = 0;
            // Past the end of the data every byte reads as 0xFF: whole rows
            // are filled at once, so a tall header over a short file costs
            // no byte-by-byte reading.
            for (; i < n && !(m_atEnd && m_count == 0); ++i)
                target[i] = next();
            std::fill(target + i, target + n, uint8_t(0xFF));
            return n;
        }
        if (m_type > kTypeRgb)
            return n;  // the row keeps what it held
        const int64_t got = m_ended ? 0 : m_in.read(target, n);
        if (got < n)
            m_ended = true;
        return got;
    }

    // Every further read gives the same bytes: the data have ended.
    bool exhausted() const { return m_type == kTypeRle ? m_atEnd && m_count == 0 : m_ended || m_type > kTypeRgb; }

private:
    int byte()
    {
        const int a = m_in.getByte();
        if (a < 0)
            m_atEnd = true;
        return a < 0 ? 0xFF : a;
    }

    uint8_t next()
    {
        if (m_count == 0) {
            const int v = byte();
            m_count = 1;
            m_value = uint8_t(v);
            if (v == kRleEscape) {
                const int n = byte();
                if (n != 0) {
                    m_count = n + 1;
                    m_value = uint8_t(byte());
                }
            }
        }
        --m_count;
        return m_value;
    }

    gloader::BufferedReader m_in;
    uint32_t m_type;
    bool m_ended = false;
    bool m_atEnd = false;  // the stream gave out
    int m_count = 0;
    uint8_t m_value = 0;
};

// Pixels whose bytes all came from the data in a row that holds got bytes.
int64_t coveredPixels(const Header& h, int64_t got)
{
    const int64_t pixels = h.depth == 1 ? got * 8 : h.depth == 8 ? got : got / 3;
    return std::min<int64_t>(pixels, h.width);
}

// The first count pixels of a padded row into 4-byte pixels (blue, green,
// red; the alpha byte is left).
void convertRow(const Header& h, const uint8_t (&tables)[3][256], const uint8_t* src, int64_t count, uint8_t* dst)
{
    if (h.depth == 1) {
        // A set bit is black.
        for (int64_t c = 0; c < count; ++c, dst += 4)
            dst[0] = dst[1] = dst[2] = (src[c >> 3] >> (7 - (c & 7))) & 1 ? 0 : 255;
    } else if (h.depth == 8) {
        for (int64_t c = 0; c < count; ++c, dst += 4) {
            dst[0] = tables[2][src[c]];
            dst[1] = tables[1][src[c]];
            dst[2] = tables[0][src[c]];
        }
    } else if (h.type == kTypeRgb) {
        for (int64_t c = 0; c < count; ++c, dst += 4, src += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    } else {
        for (int64_t c = 0; c < count; ++c, dst += 4, src += 3)
            std::memcpy(dst, src, 3);
    }
}

uint8_t drawPreview(GStream& stream, const Header& h, int32_t start, GPreviewRequest& request)
{
    uint8_t tables[3][256];
    if (const uint8_t code = readColourMap(stream, h, start, tables))
        return code;
    gloader::PreviewFit fit;
    if (!gloader::fitPreview(h.width, h.height, request, fit))
        return kResultBadHeader;
    std::vector<uint8_t> raw;
    std::vector<uint8_t> row;
    if (!gloader::allocateBuffer(raw, rowBytes(h)) || !gloader::allocateBuffer(row, int64_t(h.width) * 4))
        return kResultNoMemory;
    RowReader reader(stream, h);
    int64_t next = 0;
    int64_t got = 0;
    bool steady = false;
    for (int32_t y = 0; y < fit.height; ++y) {
        const int64_t wanted = fit.sourceRow(y);
        while (next <= wanted) {
            if (steady) {
                // Rows past the end of the data are all alike: skip to the wanted one.
                next = wanted + 1;
                break;
            }
            steady = reader.exhausted();
            got = reader.read(raw.data(), int64_t(raw.size()));
            ++next;
        }
        std::fill(row.begin(), row.end(), uint8_t(0));
        convertRow(h, tables, raw.data(), coveredPixels(h, got), row.data());
        uint8_t* target = gloader::previewRow(request, y);
        for (int32_t x = 0; x < fit.width; ++x)
            std::memcpy(target + 4 * x, &row[std::size_t(fit.sourceColumn(x) * 4)], 3);
    }
    return kResultOk;
}

}  // namespace

GImageLoaderRAS::GImageLoaderRAS() : GStreamImageLoader(kTraits)
{
}

uint8_t GImageLoaderRAS::open(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    const int32_t start = stream.tell();
    Header h;
    if (const uint8_t code = readHeader(stream, h))
        return code;
    if (gloader::checkDimensions(h.width, h.height) != kResultOk)
        return kResultBadHeader;
    GLayerDesc layer;
    layer.width = int32_t(h.width);
    layer.height = int32_t(h.height);
    image.addLayer(layer);
    image.xResolution = 0;
    image.yResolution = 0;
    if (const uint8_t code = checkDepth(h.depth))
        return code;
    if (const uint8_t code = checkDataFits(stream, h))
        return code;
    image.pixelFormat = formatCode(h.depth);
    return preview ? drawPreview(stream, h, start, *preview) : uint8_t(kResultOk);
}

uint8_t GImageLoaderRAS::readPixels(GStream& stream, GImage& image)
{
    const int32_t start = stream.tell();
    Header h;
    if (const uint8_t code = readHeader(stream, h))
        return code;
    if (const uint8_t code = checkDepth(h.depth))
        return code;
    if (gloader::checkReadSize(image, 0, h.width, h.height) != kResultOk)
        return kResultBadHeader;
    if (const uint8_t code = checkDataFits(stream, h))
        return code;
    GLayerDesc& layer = image.layers[0];
    if (!layer.pixels)
        return kResultNoPixelBuffer;
    uint8_t tables[3][256];
    if (const uint8_t code = readColourMap(stream, h, start, tables))
        return code;
    std::vector<uint8_t> raw;
    if (!gloader::allocateBuffer(raw, rowBytes(h)))
        return kResultNoMemory;
    if (image.progress)
        image.progress->begin(h.height);
    RowReader reader(stream, h);
    const int64_t width = h.width;
    for (int64_t y = 0; y < h.height; ++y) {
        uint8_t* target = layer.pixels + y * width * 4;
        // Raw data that ended leave 0 (black once opaque) in what they did not reach.
        const int64_t covered = coveredPixels(h, reader.read(raw.data(), int64_t(raw.size())));
        convertRow(h, tables, raw.data(), covered, target);
        std::memset(target + covered * 4, 0, std::size_t((width - covered) * 4));
        if (image.progress)
            image.progress->step(uint32_t(y));
    }
    return kResultOk;
}

uint8_t GImageLoaderRAS::save(GStream& stream, GImage& image)
{
    if (const uint8_t check = gloader::checkSingleLayerSave(image))
        return check;
    const GLayerDesc& layer = image.layers[0];
    const int64_t width = layer.width;
    const int64_t padded = (3 * width + 1) & ~int64_t(1);
    // The length field counts the pixel data as written: padded rows.
    const uint32_t fields[8] = {kMagic, uint32_t(width), uint32_t(layer.height), 24,
                                uint32_t(padded * layer.height), kTypeStandard, 0, 0};
    uint8_t header[kHeaderSize];
    for (int i = 0; i < 8; ++i)
        gbytes::putBE32(header + 4 * i, fields[i]);
    if (stream.write(header, kHeaderSize) != kHeaderSize)
        return kResultIOError;
    std::vector<uint8_t> row;
    if (!gloader::allocateBuffer(row, padded))
        return kResultNoMemory;  // the pad byte stays 0
    if (image.progress)
        image.progress->begin(uint32_t(layer.height));
    for (int64_t y = 0; y < layer.height; ++y) {
        const uint8_t* src = layer.pixels + y * width * 4;
        for (int64_t x = 0; x < width; ++x)
            std::memcpy(&row[std::size_t(x * 3)], src + x * 4, 3);
        if (stream.write(row.data(), int(padded)) != int(padded))
            return kResultIOError;
        if (image.progress)
            image.progress->step(uint32_t(y));
    }
    return kResultOk;
}
