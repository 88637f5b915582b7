#include "GImageLoaderTGA.h"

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
const GLoaderTraits kTraits = {kFormatTGA, "Truevision (Targa)", "tga", false, false, true, false, true};

constexpr int kHeaderSize = 18;
constexpr int kMaxPacket = 128;  // pixels of one run-length packet
constexpr uint8_t kTopDown = 0x20;
constexpr uint8_t kRightToLeft = 0x10;

// The 18-byte header; 16-bit fields little-endian.
struct Header {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t imageType = 0;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t descriptor = 0;
};

// How the bytes of one file pixel become blue, green, red (and alpha).
enum class Layout {
    Mapped,     // 1 byte, an index into the colour table
    Grey,       // 1 byte
    GreyAlpha,  // 2 bytes, the grey first, its alpha ignored
    Rgb555,     // 2 bytes little-endian: x rrrrr ggggg bbbbb
    Bgr,        // 3 bytes
    Bgra,       // 4 bytes
};

// What the header makes of the pixels.
struct Variant {
    Layout layout = Layout::Bgr;
    int bytesPerPixel = 3;
    bool rle = false;
    // Blue, green, red per entry; first index + length entries, at least 256
    // so that every 8-bit index finds one (the entries nobody set are black).
    std::vector<uint8_t> table;
};

uint8_t readHeader(GStream& stream, Header& h)
{
    uint8_t b[kHeaderSize];
    if (stream.read(b, kHeaderSize) != kHeaderSize)
        return kResultIOError;
    h.idLength = b[0];
    h.mapType = b[1];
    h.imageType = b[2];
    h.mapFirst = gbytes::getLE16(b + 3);
    h.mapLength = gbytes::getLE16(b + 5);
    h.mapEntryBits = b[7];
    h.width = gbytes::getLE16(b + 12);
    h.height = gbytes::getLE16(b + 14);
    h.depth = b[16];
    h.descriptor = b[17];
    switch (h.imageType) {
    case 1: case 2: case 3: case 9: case 10: case 11:
        return kResultOk;
    default:
        return kResultUnsupportedVariant;
    }
}

// The pixel format code the image gets, by bytes per pixel.
PixelFormat formatCode(int bytesPerPixel)
{
    static const PixelFormat kCodes[] = {0, 208, 16, 24, 32};
    return kCodes[bytesPerPixel];
}

// Skips the ID field, derives the variant from the header and reads the
// colour map: 1 for a refused skip or a short map, 15 for what is not read.
// 0 when the data after the colour map can hold the pixels: raw ones byte
// for byte, run-length ones at best a packet header and one pixel for 128.
uint8_t checkDataFits(GStream& stream, const Header& h, const Variant& v)
{
    const int64_t pixels = int64_t(h.width) * h.height;
    const int64_t least = v.rle ? (pixels + 127) / 128 * (1 + v.bytesPerPixel) : pixels * v.bytesPerPixel;
    return gloader::checkBytesLeft(stream, least);
}

uint8_t readVariant(GStream& stream, const Header& h, Variant& v)
{
    if (h.idLength && !stream.seek(h.idLength, GStream::OriginCurrent))
        return kResultIOError;
    const int type = h.imageType & 7;  // 9, 10, 11 are 1, 2, 3 run-length encoded
    v.rle = h.imageType >= 9;
    const bool mapped = type == 1;
    if (h.mapType != (mapped ? 1 : 0))
        return kResultUnsupportedVariant;
    int colourBits = 0;
    int alphaBits = 0;
    if (type == 2) {
        colourBits = std::min<int>(h.depth, 24);
        alphaBits = h.depth - colourBits;
        if (colourBits != 16 && colourBits != 24)
            return kResultUnsupportedVariant;
    } else if (type == 3) {
        const int descriptorAlpha = h.descriptor & 0x0F;
        colourBits = descriptorAlpha < h.depth ? h.depth - descriptorAlpha : h.depth;
        alphaBits = h.depth - colourBits;
        if (colourBits != 8)
            return kResultUnsupportedVariant;
    } else {
        if (h.depth != 8 || h.mapEntryBits < 24 || h.mapLength == 0)
            return kResultUnsupportedVariant;
        colourBits = 24;
        alphaBits = h.mapEntryBits - 24;
    }
    if (alphaBits != 0 && alphaBits != 8)
        return kResultUnsupportedVariant;

    if (mapped) {
        const int entryBytes = (h.mapEntryBits + 7) / 8;
        const int64_t mapBytes = int64_t(h.mapLength) * entryBytes;
        const int64_t entries = std::max<int64_t>(256, int64_t(h.mapFirst) + h.mapLength);
        std::vector<uint8_t> map;
        if (!gloader::allocateBuffer(map, mapBytes) || !gloader::allocateBuffer(v.table, entries * 3))
            return kResultNoMemory;
        if (stream.read(map.data(), int(mapBytes)) != mapBytes)
            return kResultIOError;
        // File entries are blue, green, red (and a fourth byte that is dropped).
        for (int64_t i = 0; i < h.mapLength; ++i)
            std::memcpy(&v.table[std::size_t((h.mapFirst + i) * 3)], &map[std::size_t(i * entryBytes)], 3);
        v.layout = Layout::Mapped;
        v.bytesPerPixel = 1;
        return kResultOk;
    }
    v.bytesPerPixel = (colourBits + alphaBits + 7) / 8;
    if (type == 3)
        v.layout = v.bytesPerPixel == 1 ? Layout::Grey : Layout::GreyAlpha;
    else
        v.layout = v.bytesPerPixel == 2 ? Layout::Rgb555 : v.bytesPerPixel == 3 ? Layout::Bgr : Layout::Bgra;
    return kResultOk;
}

// count file pixels into 4-byte target pixels. The alpha byte is written only
// for 4-byte pixels; the others leave it as it was.
void convertPixels(const Variant& v, const uint8_t* src, int64_t count, uint8_t* dst)
{
    switch (v.layout) {
    case Layout::Mapped:
        for (int64_t i = 0; i < count; ++i, dst += 4)
            std::memcpy(dst, &v.table[std::size_t(src[i]) * 3], 3);
        break;
    case Layout::Grey:
        for (int64_t i = 0; i < count; ++i, dst += 4)
            dst[0] = dst[1] = dst[2] = src[i];
        break;
    case Layout::GreyAlpha:
        for (int64_t i = 0; i < count; ++i, dst += 4)
            dst[0] = dst[1] = dst[2] = src[2 * i];
        break;
    case Layout::Rgb555:
        // Each 5-bit channel shifted up by 3; the low bits stay 0.
        for (int64_t i = 0; i < count; ++i, dst += 4) {
            const unsigned value = gbytes::getLE16(src + 2 * i);
            dst[0] = uint8_t((value & 0x1F) << 3);
            dst[1] = uint8_t((value & 0x3E0) >> 2);
            dst[2] = uint8_t((value & 0x7C00) >> 7);
        }
        break;
    case Layout::Bgr:
        for (int64_t i = 0; i < count; ++i, dst += 4)
            std::memcpy(dst, src + 3 * i, 3);
        break;
    case Layout::Bgra:
        std::memcpy(dst, src, std::size_t(count) * 4);
        break;
    }
}

// The pixel data row by row in file order, raw or run-length encoded. A
// run-length packet may reach into the next row: the pixels past the row's
// end wait in the carry-over (StateRLE) for the next call.
class RowReader {
public:
    RowReader(GStream& stream, const Variant& v) : m_in(stream), m_bpp(v.bytesPerPixel), m_rle(v.rle) {}

    // Fills up to count pixels of the row; the whole pixels delivered. Once a
    // row came up short nothing more is read.
    int64_t read(uint8_t* target, int64_t count)
    {
        if (m_ended)
            return 0;
        const int64_t done = m_rle ? readPackets(target, count) : m_in.read(target, count * m_bpp) / m_bpp;
        if (done < count)
            m_ended = true;
        return done;
    }

private:
    struct StateRLE {
        std::vector<uint8_t> buffer;  // one packet, allocated on first need
        int length = 0;               // bytes it holds
        int offset = 0;               // next unread byte
    };

    int64_t readPackets(uint8_t* target, int64_t count)
    {
        const int bpp = m_bpp;
        int64_t done = 0;
        if (m_state.length > 0) {
            const int64_t take = std::min<int64_t>(count, (m_state.length - m_state.offset) / bpp);
            std::memcpy(target, m_state.buffer.data() + m_state.offset, std::size_t(take * bpp));
            m_state.offset += int(take * bpp);
            if (m_state.offset >= m_state.length)
                m_state.length = m_state.offset = 0;
            done = take;
        }
        while (done < count) {
            const int h = m_in.getByte();
            if (h < 0)
                break;
            const int packet = (h & 0x7F) + 1;
            const bool run = (h & 0x80) != 0;
            const bool fits = packet <= count - done;
            uint8_t* out = target + done * bpp;
            if (!fits) {
                if (m_state.buffer.empty())
                    m_state.buffer.resize(std::size_t(kMaxPacket) * std::size_t(bpp));
                out = m_state.buffer.data();
            }
            int got;
            if (run) {
                got = m_in.read(out, bpp) == bpp ? packet : 0;
                for (int i = 1; i < got; ++i)
                    std::memcpy(out + i * bpp, out, std::size_t(bpp));
            } else {
                got = int(m_in.read(out, int64_t(packet) * bpp) / bpp);
            }
            if (fits) {
                done += got;
            } else {
                const int64_t take = std::min<int64_t>(got, count - done);
                std::memcpy(target + done * bpp, out, std::size_t(take * bpp));
                done += take;
                if (got > take) {
                    m_state.offset = int(take * bpp);
                    m_state.length = got * bpp;
                }
            }
            if (got < packet)
                break;
        }
        return done;
    }

    gloader::BufferedReader m_in;
    int m_bpp;
    bool m_rle;
    bool m_ended = false;
    StateRLE m_state;
};

// Rows of 4-byte pixels turned upside down, or each mirrored.
void flipRows(uint8_t* pixels, int64_t rowPixels, int64_t rows, int64_t stride)
{
    for (int64_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels + top * stride, pixels + top * stride + rowPixels * 4, pixels + bottom * stride);
}

void mirrorRows(uint8_t* pixels, int64_t rowPixels, int64_t rows, int64_t stride)
{
    for (int64_t y = 0; y < rows; ++y) {
        uint8_t* row = pixels + y * stride;
        for (int64_t l = 0, r = rowPixels - 1; l < r; ++l, --r)
            std::swap_ranges(row + l * 4, row + l * 4 + 4, row + r * 4);
    }
}

// Draws the preview: source rows read in file order, the sampled ones
// converted, then the preview turned into the file's orientation.
uint8_t drawPreview(GStream& stream, const Header& h, const Variant& v, GPreviewRequest& request)
{
    gloader::PreviewFit fit;
    if (!gloader::fitPreview(h.width, h.height, request, fit))
        return kResultBadHeader;
    std::vector<uint8_t> raw;
    std::vector<uint8_t> row;
    if (!gloader::allocateBuffer(raw, int64_t(h.width) * v.bytesPerPixel) ||
        !gloader::allocateBuffer(row, int64_t(h.width) * 4))
        return kResultNoMemory;
    const std::size_t copied = v.bytesPerPixel == 4 ? 4 : 3;
    RowReader reader(stream, v);
    int64_t next = 0;  // the next file row
    int64_t delivered = 0;
    for (int32_t y = 0; y < fit.height; ++y) {
        const int64_t wanted = fit.sourceRow(y);
        while (next <= wanted) {
            delivered = reader.read(raw.data(), h.width);
            ++next;
        }
        std::fill(row.begin(), row.end(), uint8_t(0));
        convertPixels(v, raw.data(), delivered, row.data());
        uint8_t* target = gloader::previewRow(request, y);
        for (int32_t x = 0; x < fit.width; ++x)
            std::memcpy(target + 4 * x, &row[std::size_t(fit.sourceColumn(x) * 4)], copied);
    }
    const int64_t stride = int64_t(request.boxWidth) * 4;
    if (!(h.descriptor & kTopDown))
        flipRows(request.pixels, fit.width, fit.height, stride);
    if (h.descriptor & kRightToLeft)
        mirrorRows(request.pixels, fit.width, fit.height, stride);
    return kResultOk;
}

// One row as run-length packets that stay within the row: runs of equal
// pixels, and raw packets that end before a pixel that starts a run. False
// when the stream took less than it was given.
bool writeRleRow(GStream& stream, const uint8_t* row, int64_t width, int bpp, std::vector<uint8_t>& out)
{
    auto same = [&](int64_t a, int64_t b) { return std::memcmp(row + a * bpp, row + b * bpp, std::size_t(bpp)) == 0; };
    std::size_t n = 0;
    int64_t i = 0;
    while (i < width) {
        int64_t count = 1;
        if (i + 1 < width && same(i, i + 1)) {
            count = 2;
            while (count < kMaxPacket && i + count < width && same(i, i + count))
                ++count;
            out[n++] = uint8_t(0x80 | (count - 1));
            std::memcpy(&out[n], row + i * bpp, std::size_t(bpp));
            n += std::size_t(bpp);
        } else {
            while (count < kMaxPacket && i + count + 1 < width && !same(i + count, i + count + 1))
                ++count;
            out[n++] = uint8_t(count - 1);
            std::memcpy(&out[n], row + i * bpp, std::size_t(count * bpp));
            n += std::size_t(count * bpp);
        }
        i += count;
    }
    return stream.write(out.data(), int(n)) == int(n);
}

}  // namespace

GImageLoaderTGA::GImageLoaderTGA() : GStreamImageLoader(kTraits)
{
    encodeParams.setInt("Compression", 0);
}

uint8_t GImageLoaderTGA::open(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    Header h;
    if (const uint8_t code = readHeader(stream, h))
        return code;
    if (gloader::checkDimensions(h.width, h.height) != kResultOk)
        return kResultBadHeader;
    GLayerDesc layer;
    layer.width = h.width;
    layer.height = h.height;
    image.addLayer(layer);
    Variant v;
    if (const uint8_t code = readVariant(stream, h, v))
        return code;
    if (const uint8_t code = checkDataFits(stream, h, v))
        return code;
    image.pixelFormat = formatCode(v.bytesPerPixel);
    return preview ? drawPreview(stream, h, v, *preview) : uint8_t(kResultOk);
}

uint8_t GImageLoaderTGA::readPixels(GStream& stream, GImage& image)
{
    Header h;
    if (const uint8_t code = readHeader(stream, h))
        return code;
    if (gloader::checkReadSize(image, 0, h.width, h.height) != kResultOk)
        return kResultBadHeader;
    GLayerDesc& layer = image.layers[0];
    if (!layer.pixels)
        return kResultNoPixelBuffer;
    Variant v;
    if (const uint8_t code = readVariant(stream, h, v))
        return code;
    if (const uint8_t code = checkDataFits(stream, h, v))
        return code;
    const int64_t width = h.width;
    const int64_t stride = width * 4;
    std::vector<uint8_t> raw;
    if (!gloader::allocateBuffer(raw, width * v.bytesPerPixel))
        return kResultNoMemory;
    if (image.progress)
        image.progress->begin(h.height);
    RowReader reader(stream, v);
    for (int64_t y = 0; y < h.height; ++y) {
        uint8_t* target = layer.pixels + y * stride;
        // What the data no longer hold comes out as 0 (black once the
        // image makes it opaque), not as the previous row again.
        const int64_t delivered = reader.read(raw.data(), width);
        convertPixels(v, raw.data(), delivered, target);
        std::memset(target + delivered * 4, 0, std::size_t((width - delivered) * 4));
        if (image.progress)
            image.progress->step(uint32_t(y));
    }
    if (!(h.descriptor & kTopDown))
        flipRows(layer.pixels, width, h.height, stride);
    if (h.descriptor & kRightToLeft)
        mirrorRows(layer.pixels, width, h.height, stride);
    return kResultOk;
}

uint8_t GImageLoaderTGA::save(GStream& stream, GImage& image)
{
    int compression = 0;
    encodeParams.getInt("Compression", compression);
    const bool rle = compression == 1;
    if (const uint8_t check = gloader::checkSingleLayerSave(image))
        return check;
    const GLayerDesc& layer = image.layers[0];
    // The header keeps 16-bit sizes.
    if (layer.width > 0xFFFF || layer.height > 0xFFFF)
        return kResultBadHeader;
    const int64_t width = layer.width;
    const int64_t count = width * layer.height;
    bool alpha = false;
    for (int64_t i = 0; i < count && !alpha; ++i)
        alpha = layer.pixels[i * 4 + 3] != 0;
    const int bpp = alpha ? 4 : 3;

    uint8_t header[kHeaderSize] = {};
    header[2] = rle ? 10 : 2;
    gbytes::putLE16(header + 12, uint16_t(layer.width));
    gbytes::putLE16(header + 14, uint16_t(layer.height));
    header[16] = uint8_t(bpp * 8);
    header[17] = uint8_t(kTopDown | (alpha ? 8 : 0));
    if (stream.write(header, kHeaderSize) != kHeaderSize)
        return kResultIOError;

    std::vector<uint8_t> row;
    std::vector<uint8_t> packets;
    if (!gloader::allocateBuffer(row, width * bpp) || (rle && !gloader::allocateBuffer(packets, width * (bpp + 1))))
        return kResultNoMemory;
    if (image.progress)
        image.progress->begin(uint32_t(layer.height));
    for (int64_t y = 0; y < layer.height; ++y) {
        const uint8_t* src = layer.pixels + y * width * 4;
        if (bpp == 4) {
            std::memcpy(row.data(), src, std::size_t(width * 4));
        } else {
            for (int64_t x = 0; x < width; ++x)
                std::memcpy(&row[std::size_t(x * 3)], src + x * 4, 3);
        }
        const bool written = rle ? writeRleRow(stream, row.data(), width, bpp, packets)
                                 : stream.write(row.data(), int(width * bpp)) == int(width * bpp);
        if (!written)
            return kResultIOError;
        if (image.progress)
            image.progress->step(uint32_t(y));
    }
    return kResultOk;
}
