#include "GImageLoaderPCX.h"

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
const GLoaderTraits kTraits = {kFormatPCX, "ZSoft Paintbrush", "pcx", false, false, true, false, false};

constexpr int kHeaderSize = 128;
constexpr int kPaletteSize = 768;  // the 256-colour palette at the end of the file
constexpr uint8_t kManufacturer = 10;
constexpr int kMaxRun = 63;        // what a count byte 0xC1 .. 0xFF can say

// The layouts read, by their pixel format codes.
enum Layout : PixelFormat {
    kMono = 101,        // 1 plane of 1 bit
    kSixteen = 104,     // 4 planes of 1 bit, colours from the header palette
    kIndexed = 108,     // 1 plane of 8 bits, colours from the palette at the end
    kTrueColour = 24,   // red, green and blue planes of 8 bits
};

// The 128-byte header; 16-bit fields little-endian.
struct Header {
    uint8_t bytes[kHeaderSize] = {};
    int64_t width = 0;
    int64_t height = 0;
    int bitsPerPixel = 0;
    int planes = 0;
    int64_t bytesPerLine = 0;
    bool rle = false;
    uint16_t xResolution = 0;
    uint16_t yResolution = 0;
    bool upsideDown = false;  // xmax below xmin or ymax below ymin
};

uint8_t readHeader(GStream& stream, Header& h)
{
    // A short header reads as zeros past its end; only an empty stream fails.
    if (stream.read(h.bytes, kHeaderSize) <= 0)
        return kResultIOError;
    if (h.bytes[0] != kManufacturer)
        return kResultNotThisFormat;
    const uint8_t* b = h.bytes;
    h.rle = b[2] != 0;
    h.bitsPerPixel = b[3];
    const int64_t xmin = gbytes::getLE16(b + 4);
    const int64_t ymin = gbytes::getLE16(b + 6);
    const int64_t xmax = gbytes::getLE16(b + 8);
    const int64_t ymax = gbytes::getLE16(b + 10);
    h.upsideDown = xmax < xmin || ymax < ymin;
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    h.xResolution = gbytes::getLE16(b + 12);
    h.yResolution = gbytes::getLE16(b + 14);
    h.planes = b[65];
    h.bytesPerLine = gbytes::getLE16(b + 66);
    return kResultOk;
}

int planesOf(PixelFormat layout)
{
    return layout == kSixteen ? 4 : layout == kTrueColour ? 3 : 1;
}

// The bytes of one plane row that the width needs.
int64_t neededBytes(PixelFormat layout, int64_t width)
{
    return layout == kMono || layout == kSixteen ? (width + 7) / 8 : width;
}

// Writers pad a plane row to an even length, some to a multiple of four;
// a longer row would only make the decoder produce bytes no pixel shows.
int64_t longestPlaneRow(PixelFormat layout, int64_t width)
{
    return (neededBytes(layout, width) + 3) / 4 * 4;
}

// 0 when the header's sizes are usable for the layout: a size of at least 1
// within the pixel limit, plane rows long enough for the width and no
// longer than its padding, and data that can fill them: raw planes byte
// for byte, run-length ones at best 256 bytes from a count and a value.
uint8_t checkSizes(GStream& stream, const Header& h, PixelFormat layout)
{
    if (h.upsideDown || gloader::checkDimensions(h.width, h.height) != kResultOk)
        return kResultBadHeader;
    if (h.bytesPerLine < neededBytes(layout, h.width) || h.bytesPerLine > longestPlaneRow(layout, h.width))
        return kResultBadHeader;
    const int64_t planeBytes = h.height * planesOf(layout) * h.bytesPerLine;
    return gloader::checkBytesLeft(stream, h.rle ? (planeBytes + 255) / 256 * 2 : planeBytes);
}

PixelFormat layoutOf(const Header& h)
{
    if (h.planes == 1 && h.bitsPerPixel == 1)
        return kMono;
    if (h.planes == 4 && h.bitsPerPixel == 1)
        return kSixteen;
    if (h.planes == 1 && h.bitsPerPixel == 8)
        return kIndexed;
    if (h.planes == 3 && h.bitsPerPixel == 8)
        return kTrueColour;
    return 0;
}

// The red, green, blue palette of the layout: the header's 16 entries, or
// the last 768 bytes of the stream, after which the stream is back at the
// pixel data (1 when it cannot go there). A stream too short for the
// palette leaves it black.
uint8_t readPalette(GStream& stream, const Header& h, PixelFormat layout, int32_t start, uint8_t* palette)
{
    std::memset(palette, 0, kPaletteSize);
    if (layout == kSixteen)
        std::memcpy(palette, h.bytes + 16, 48);
    if (layout != kIndexed)
        return kResultOk;
    if (stream.seek(-kPaletteSize, GStream::OriginEnd))
        stream.read(palette, kPaletteSize);
    return stream.seek(start + kHeaderSize, GStream::OriginBegin) ? kResultOk : kResultIOError;
}

// The plane rows of the image in order. Run-length data keep their count
// and value across plane and row ends; their end reads as the byte 0xFF.
// Raw rows are block reads; once one comes up short nothing more is read.
class PlaneReader {
public:
    PlaneReader(GStream& stream, const Header& h) : m_in(stream), m_rle(h.rle) {}

    // Fills n bytes; the count that came from the data (n but for raw data
    // that ended).
    int64_t read(uint8_t* target, int64_t n)
    {
        if (!m_rle) {
            const int64_t got = m_ended ? 0 : m_in.read(target, n);
            if (got < n)
                m_ended = true;
            return got;
        }
        int64_t done = 0;
        while (done < n) {
            if (m_count == 0 && m_ended) {
                // Past the end every byte reads as 0xFF, a run of 63 0xFF
                // bytes after another: the rest of the picture is 0xFF.
                std::memset(target + done, 0xFF, std::size_t(n - done));
                break;
            }
            if (m_count == 0) {
                const int a = byte();
                if (a >= 0xC0) {
                    // The count is 8 bits: 0xC0 counts 0, which the first
                    // output wraps to 255 more, so 256 in all.
                    m_count = a == 0xC0 ? 256 : a - 0xC0;
                    m_value = uint8_t(byte());
                } else {
                    m_count = 1;
                    m_value = uint8_t(a);
                }
            }
            const int64_t take = std::min<int64_t>(m_count, n - done);
            std::memset(target + done, m_value, std::size_t(take));
            done += take;
            m_count -= int(take);
        }
        return n;
    }

private:
    int byte()
    {
        const int a = m_in.getByte();
        if (a < 0)
            m_ended = true;
        return a < 0 ? 0xFF : a;
    }

    gloader::BufferedReader m_in;
    bool m_rle;
    bool m_ended = false;
    int m_count = 0;
    uint8_t m_value = 0;
};

// Decodes one row's planes (each bytesPerLine long, one after another in
// planes) and answers how many leading pixels have all their bytes.
int64_t readRow(PlaneReader& reader, const Header& h, PixelFormat layout, uint8_t* planes)
{
    const int count = planesOf(layout);
    int64_t good = h.width;
    for (int p = 0; p < count; ++p) {
        const int64_t got = reader.read(planes + p * h.bytesPerLine, h.bytesPerLine);
        if (got < h.bytesPerLine && good == h.width) {
            // The planes after this one hold nothing; in this one the bytes read.
            const int64_t covered = layout == kMono || layout == kSixteen ? got * 8 : got;
            good = p == count - 1 ? std::min(good, covered) : 0;
        }
    }
    return good;
}

// The first count pixels of a row from its decoded planes into 4-byte
// pixels (blue, green, red; the alpha byte is left).
void convertRow(PixelFormat layout, const uint8_t* planes, int64_t bytesPerLine, const uint8_t* palette,
                int64_t count, uint8_t* dst)
{
    switch (layout) {
    case kMono:
        for (int64_t c = 0; c < count; ++c, dst += 4)
            dst[0] = dst[1] = dst[2] = (planes[c >> 3] >> (7 - (c & 7))) & 1 ? 255 : 0;
        break;
    case kSixteen:
        // Plane 0 gives the lowest bit of the index.
        for (int64_t c = 0; c < count; ++c, dst += 4) {
            int index = 0;
            for (int p = 0; p < 4; ++p)
                index |= ((planes[p * bytesPerLine + (c >> 3)] >> (7 - (c & 7))) & 1) << p;
            const uint8_t* rgb = palette + index * 3;
            dst[0] = rgb[2];
            dst[1] = rgb[1];
            dst[2] = rgb[0];
        }
        break;
    case kIndexed:
        for (int64_t c = 0; c < count; ++c, dst += 4) {
            const uint8_t* rgb = palette + planes[c] * 3;
            dst[0] = rgb[2];
            dst[1] = rgb[1];
            dst[2] = rgb[0];
        }
        break;
    case kTrueColour:
        for (int64_t c = 0; c < count; ++c, dst += 4) {
            dst[0] = planes[2 * bytesPerLine + c];
            dst[1] = planes[bytesPerLine + c];
            dst[2] = planes[c];
        }
        break;
    default:
        break;
    }
}

uint8_t drawPreview(GStream& stream, const Header& h, PixelFormat layout, int32_t start,
                    GPreviewRequest& request)
{
    uint8_t palette[kPaletteSize];
    if (const uint8_t code = readPalette(stream, h, layout, start, palette))
        return code;
    gloader::PreviewFit fit;
    if (!gloader::fitPreview(h.width, h.height, request, fit))
        return kResultBadHeader;
    std::vector<uint8_t> planes;
    std::vector<uint8_t> row;
    if (!gloader::allocateBuffer(planes, planesOf(layout) * h.bytesPerLine) ||
        !gloader::allocateBuffer(row, h.width * 4))
        return kResultNoMemory;
    PlaneReader reader(stream, h);
    int64_t next = 0;
    int64_t good = 0;
    for (int32_t y = 0; y < fit.height; ++y) {
        const int64_t wanted = fit.sourceRow(y);
        while (next <= wanted) {
            good = readRow(reader, h, layout, planes.data());
            ++next;
        }
        std::fill(row.begin(), row.end(), uint8_t(0));
        convertRow(layout, planes.data(), h.bytesPerLine, palette, good, row.data());
        uint8_t* target = gloader::previewRow(request, y);
        for (int32_t x = 0; x < fit.width; ++x)
            std::memcpy(target + 4 * x, &row[std::size_t(fit.sourceColumn(x) * 4)], 3);
    }
    return kResultOk;
}

// One plane row as runs of up to 63 equal bytes; a single byte below 0xC0
// stands as it is, everything else is a count byte and the value.
std::size_t encodePlane(const uint8_t* src, int64_t width, uint8_t* out)
{
    std::size_t n = 0;
    for (int64_t i = 0; i < width;) {
        const uint8_t value = src[i];
        int count = 1;
        while (count < kMaxRun && i + count < width && src[i + count] == value)
            ++count;
        if (count > 1 || value >= 0xC0)
            out[n++] = uint8_t(0xC0 + count);
        out[n++] = value;
        i += count;
    }
    return n;
}

}  // namespace

GImageLoaderPCX::GImageLoaderPCX() : GStreamImageLoader(kTraits)
{
}

uint8_t GImageLoaderPCX::open(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    const int32_t start = stream.tell();
    Header h;
    if (const uint8_t code = readHeader(stream, h))
        return code;
    if (h.upsideDown || gloader::checkDimensions(h.width, h.height) != kResultOk)
        return kResultBadHeader;
    GLayerDesc layer;
    layer.width = int32_t(h.width);
    layer.height = int32_t(h.height);
    image.addLayer(layer);
    image.xResolution = h.xResolution;
    image.yResolution = h.yResolution;
    const PixelFormat layout = layoutOf(h);
    if (!layout)
        return kResultUnsupportedVariant;
    if (const uint8_t code = checkSizes(stream, h, layout))
        return code;
    image.pixelFormat = layout;
    return preview ? drawPreview(stream, h, layout, start, *preview) : uint8_t(kResultOk);
}

uint8_t GImageLoaderPCX::readPixels(GStream& stream, GImage& image)
{
    const int32_t start = stream.tell();
    Header h;
    if (const uint8_t code = readHeader(stream, h))
        return code;
    const PixelFormat layout = image.pixelFormat;
    if (layout != kMono && layout != kSixteen && layout != kIndexed && layout != kTrueColour)
        return kResultUnsupportedVariant;
    if (checkSizes(stream, h, layout) != kResultOk || gloader::checkReadSize(image, 0, h.width, h.height) != kResultOk)
        return kResultBadHeader;
    GLayerDesc& layer = image.layers[0];
    if (!layer.pixels)
        return kResultNoPixelBuffer;
    uint8_t palette[kPaletteSize];
    if (const uint8_t code = readPalette(stream, h, layout, start, palette))
        return code;
    std::vector<uint8_t> planes;
    if (!gloader::allocateBuffer(planes, planesOf(layout) * h.bytesPerLine))
        return kResultNoMemory;
    if (image.progress)
        image.progress->begin(uint32_t(h.height));
    PlaneReader reader(stream, h);
    for (int64_t y = 0; y < h.height; ++y) {
        uint8_t* target = layer.pixels + y * h.width * 4;
        // Raw data that ended leave 0 (black once opaque) in what they did not reach.
        const int64_t good = readRow(reader, h, layout, planes.data());
        convertRow(layout, planes.data(), h.bytesPerLine, palette, good, target);
        std::memset(target + good * 4, 0, std::size_t((h.width - good) * 4));
        if (image.progress)
            image.progress->step(uint32_t(y));
    }
    return kResultOk;
}

uint8_t GImageLoaderPCX::save(GStream& stream, GImage& image)
{
    if (const uint8_t check = gloader::checkSingleLayerSave(image))
        return check;
    const GLayerDesc& layer = image.layers[0];
    // Bytes per line and the corner coordinates are 16-bit fields.
    if (layer.width > 0xFFFF || layer.height > 0xFFFF)
        return kResultBadHeader;
    const int64_t width = layer.width;

    uint8_t header[kHeaderSize] = {};
    header[0] = kManufacturer;
    header[1] = 5;  // version
    header[2] = 1;  // run-length encoded
    header[3] = 8;  // bits per pixel and plane
    gbytes::putLE16(header + 8, uint16_t(width - 1));
    gbytes::putLE16(header + 10, uint16_t(layer.height - 1));
    gbytes::putLE16(header + 12, uint16_t(std::min<uint32_t>(image.xResolution, 0xFFFF)));
    gbytes::putLE16(header + 14, uint16_t(std::min<uint32_t>(image.yResolution, 0xFFFF)));
    header[65] = 3;  // planes
    gbytes::putLE16(header + 66, uint16_t(width));
    gbytes::putLE16(header + 68, 1);  // palette information
    if (stream.write(header, kHeaderSize) != kHeaderSize)
        return kResultIOError;

    std::vector<uint8_t> plane;
    std::vector<uint8_t> out;
    if (!gloader::allocateBuffer(plane, width) || !gloader::allocateBuffer(out, 3 * 2 * width))
        return kResultNoMemory;
    if (image.progress)
        image.progress->begin(uint32_t(layer.height));
    for (int64_t y = 0; y < layer.height; ++y) {
        const uint8_t* src = layer.pixels + y * width * 4;
        std::size_t n = 0;
        // Red, green, blue: bytes 2, 1, 0 of the pixels.
        for (int channel = 2; channel >= 0; --channel) {
            for (int64_t x = 0; x < width; ++x)
                plane[std::size_t(x)] = src[x * 4 + channel];
            n += encodePlane(plane.data(), width, out.data() + n);
        }
        if (stream.write(out.data(), int(n)) != int(n))
            return kResultIOError;
        if (image.progress)
            image.progress->step(uint32_t(y));
    }
    return kResultOk;
}
