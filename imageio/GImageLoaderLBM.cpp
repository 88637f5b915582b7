#include "GImageLoaderLBM.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "GLoaderUtil.h"
#include "GStream.h"
#include "ProgressListener.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatLBM, "Amiga Interchange Format", "lbm;iff", false, false, false, false, false};

constexpr uint32_t fourCC(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 | uint32_t(uint8_t(id[2])) << 8 |
           uint32_t(uint8_t(id[3]));
}

// The bitmap header, with what the rows of BODY look like.
struct Header {
    bool planar = true;  // ILBM; false for the chunky "PBM "
    int32_t width = 0;
    int32_t height = 0;
    int planes = 0;
    uint8_t masking = 0;
    uint8_t compression = 0;

    // Bytes of one bit row of a plane.
    int64_t planeRowBytes() const { return (int64_t(width) + 15) / 16 * 2; }
    // Bytes of one stored row. A mask plane (masking 1) follows the colour
    // planes of every planar row; it is decoded with the row and dropped.
    int64_t rowBytes() const
    {
        if (planar)
            return planeRowBytes() * (planes + (masking == 1 ? 1 : 0));
        const int64_t bytes = planes == 24 ? int64_t(width) * 3 : int64_t(width);
        return (bytes + 1) / 2 * 2;
    }
};

// What the chunk walk reads: the palette (entries beyond what the file
// holds stay black) and whether the stream ran dry inside the pixel data.
struct Palette {
    uint8_t rgb[256][3] = {};
};

uint8_t readHeader(GStream& stream, Header& header)
{
    uint32_t form = 0;
    if (!gloader::readBE32(stream, form) || form != fourCC("FORM"))
        return kResultNotThisFormat;
    uint32_t formLength = 0;
    uint32_t type = 0;
    if (!gloader::readBE32(stream, formLength) || !gloader::readBE32(stream, type))
        return kResultUnsupportedVariant;
    if (type == fourCC("ILBM"))
        header.planar = true;
    else if (type == fourCC("PBM "))
        header.planar = false;
    else
        return kResultUnsupportedVariant;

    uint32_t id = 0;
    uint32_t length = 0;
    if (!gloader::readBE32(stream, id) || id != fourCC("BMHD") || !gloader::readBE32(stream, length))
        return kResultBadHeader;
    const int64_t padded = (int64_t(length) + 1) / 2 * 2;
    uint8_t bmhd[20];
    if (padded < 20 || stream.read(bmhd, 20) != 20)
        return kResultBadHeader;
    if (padded > 20 && !stream.seek(int32_t(padded - 20), GStream::OriginCurrent))
        return kResultBadHeader;
    header.width = int32_t(bmhd[0]) << 8 | bmhd[1];
    header.height = int32_t(bmhd[2]) << 8 | bmhd[3];
    header.planes = bmhd[8];
    header.masking = bmhd[9];
    header.compression = bmhd[10];
    if (!((header.planes >= 1 && header.planes <= 8) || header.planes == 24))
        return kResultBadHeader;
    if (const uint8_t bad = gloader::checkDimensions(header.width, header.height))
        return bad;
    // The rows must fit in what follows: raw rows byte for byte, packed ones
    // at best a control and a value byte for 128 bytes of a row.
    const int64_t row = header.rowBytes();
    const int64_t leastRow = header.compression == 0 ? row : (row + 127) / 128 * 2;
    return gloader::checkBytesLeft(stream, leastRow * header.height);
}

// Reads BODY rows one at a time: raw or ByteRun1, a control byte of 128
// doing nothing. Once the chunk's data run out, the rest of the row and
// every later row read as zero bytes.
class RowReader {
public:
    RowReader(GStream& stream, const Header& header, int64_t chunkLength)
        : m_stream(stream), m_header(header), m_left(chunkLength), m_row(size_t(header.rowBytes()))
    {
    }

    const std::vector<uint8_t>& row() const { return m_row; }

    void next()
    {
        const size_t n = m_row.size();
        if (m_header.compression == 0) {
            const size_t got = take(m_row.data(), n);
            std::memset(m_row.data() + got, 0, n - got);
        } else if (m_header.compression == 1) {
            size_t at = 0;
            while (at < n) {
                int c = byte();
                if (c < 0)
                    break;
                if (c == 128)
                    continue;
                if (c < 128) {
                    // A literal run is read whole; what lies beyond the row is dropped.
                    const size_t count = size_t(c) + 1;
                    const size_t fits = std::min(count, n - at);
                    const size_t got = take(m_row.data() + at, fits);
                    at += got;
                    if (got < fits || fits < count) {
                        skip(count - fits);
                        break;
                    }
                } else {
                    const int value = byte();
                    if (value < 0)
                        break;
                    const size_t count = std::min<size_t>(257 - size_t(c), n - at);
                    std::memset(m_row.data() + at, value, count);
                    at += count;
                }
            }
            std::memset(m_row.data() + at, 0, n - at);
        }
        // Any other compression leaves the row as it was.
    }

    // Bytes of the chunk not yet read.
    int64_t left() const { return m_left; }

private:
    int byte()
    {
        if (m_left <= 0)
            return -1;
        const int c = m_stream.getChar();
        if (c < 0)
            m_left = 0;
        else
            --m_left;
        return c;
    }

    size_t take(uint8_t* to, size_t n)
    {
        const size_t want = size_t(std::min<int64_t>(int64_t(n), m_left));
        const int got = want ? m_stream.read(to, int(want)) : 0;
        if (got < int(want))
            m_left = 0;
        else
            m_left -= got;
        return got > 0 ? size_t(got) : 0;
    }

    void skip(size_t n)
    {
        uint8_t scratch[128];
        take(scratch, std::min(n, sizeof scratch));
    }

    GStream& m_stream;
    const Header& m_header;
    int64_t m_left;
    std::vector<uint8_t> m_row;
};

// One stored row as 4-byte pixels blue, green, red, with alpha left as it is.
void convertRow(const Header& header, const Palette& palette, const std::vector<uint8_t>& row, uint8_t* out)
{
    const int32_t w = header.width;
    if (!header.planar) {
        if (header.planes == 24) {
            for (int32_t x = 0; x < w; ++x, out += 4) {
                out[0] = row[size_t(x) * 3 + 2];
                out[1] = row[size_t(x) * 3 + 1];
                out[2] = row[size_t(x) * 3];
            }
        } else {
            for (int32_t x = 0; x < w; ++x, out += 4) {
                const uint8_t* rgb = palette.rgb[row[size_t(x)]];
                out[0] = rgb[2];
                out[1] = rgb[1];
                out[2] = rgb[0];
            }
        }
        return;
    }
    const int64_t planeBits = header.planeRowBytes() * 8;
    for (int32_t x = 0; x < w; ++x, out += 4) {
        uint32_t value = 0;
        for (int k = 0; k < header.planes; ++k) {
            const int64_t bit = x + planeBits * k;
            if (row[size_t(bit >> 3)] & (0x80 >> (bit & 7)))
                value |= 1u << k;
        }
        if (header.planes == 24) {
            out[0] = uint8_t(value >> 16);
            out[1] = uint8_t(value >> 8);
            out[2] = uint8_t(value);
        } else {
            const uint8_t* rgb = palette.rgb[value];
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
    }
}

// Where the decoded rows go: the layer's pixels, or a preview.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Reads the BODY chunk's rows through reader.
    virtual uint8_t body(RowReader& reader, const Header& header, const Palette& palette) = 0;
};

class LayerSink : public RowSink {
public:
    explicit LayerSink(GImage& image) : m_image(image) {}

    uint8_t body(RowReader& reader, const Header& header, const Palette& palette) override
    {
        GLayerDesc& layer = m_image.layers[0];
        if (m_image.progress)
            m_image.progress->begin(uint32_t(header.height));
        for (int32_t y = 0; y < header.height; ++y) {
            reader.next();
            convertRow(header, palette, reader.row(), layer.pixels + int64_t(y) * header.width * 4);
            if (m_image.progress)
                m_image.progress->step(uint32_t(y));
        }
        return kResultOk;
    }

private:
    GImage& m_image;
};

class PreviewSink : public RowSink {
public:
    PreviewSink(GPreviewRequest& request, const gloader::PreviewFit& fit) : m_request(request), m_fit(fit) {}

    uint8_t body(RowReader& reader, const Header& header, const Palette& palette) override
    {
        std::vector<uint8_t> pixels;
        try {
            pixels.assign(size_t(header.width) * 4, 0);
        } catch (const std::bad_alloc&) {
            return kResultNoMemory;
        }
        int64_t decoded = -1;
        for (int32_t y = 0; y < m_fit.height; ++y) {
            uint8_t* target = gloader::previewRow(m_request, y);
            const int64_t wanted = m_fit.sourceRow(y);
            if (wanted >= header.height) {
                std::memset(target, 0, size_t(m_fit.width) * 4);
                continue;
            }
            while (decoded < wanted) {
                reader.next();
                ++decoded;
            }
            convertRow(header, palette, reader.row(), pixels.data());
            gloader::samplePreviewRow(m_fit, pixels.data(), header.width, target);
        }
        return kResultOk;
    }

private:
    GPreviewRequest& m_request;
    const gloader::PreviewFit& m_fit;
};

// The chunks after BMHD until the stream ends: CMAP fills the palette, BODY
// goes to the sink, everything else is skipped by its padded length.
uint8_t walkChunks(GStream& stream, const Header& header, RowSink& sink)
{
    Palette palette;
    for (;;) {
        uint32_t id = 0;
        uint32_t length = 0;
        if (!gloader::readBE32(stream, id) || !gloader::readBE32(stream, length))
            return kResultOk;
        const int64_t padded = (int64_t(length) + 1) / 2 * 2;
        int64_t used = 0;
        if (id == fourCC("CMAP")) {
            uint8_t bytes[768] = {};
            const int n = int(std::min<int64_t>(length, 768));
            if (stream.read(bytes, n) != n || stream.failed())
                return kResultBadHeader;
            std::memcpy(palette.rgb, bytes, size_t(n) / 3 * 3);
            used = n;
        } else if (id == fourCC("BODY")) {
            RowReader reader(stream, header, length);
            try {
                const uint8_t result = sink.body(reader, header, palette);
                if (result != kResultOk)
                    return result;
            } catch (const std::bad_alloc&) {
                return kResultNoMemory;
            }
            used = int64_t(length) - reader.left();
        }
        const int64_t rest = padded - used;
        if (rest > 0 && (rest > INT32_MAX || !stream.seek(int32_t(rest), GStream::OriginCurrent)))
            return kResultOk;
    }
}

}  // namespace

GImageLoaderLBM::GImageLoaderLBM() : GStreamImageLoader(kTraits)
{
}

uint8_t GImageLoaderLBM::open(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    Header header;
    const uint8_t result = readHeader(stream, header);
    if (result != kResultOk)
        return result;
    GLayerDesc layer;
    layer.width = header.width;
    layer.height = header.height;
    image.addLayer(layer);
    image.xResolution = 0;
    image.yResolution = 0;
    image.pixelFormat = header.planes == 24 ? PixelFormat(24) : PixelFormat(100 + header.planes);
    if (!preview)
        return kResultOk;
    gloader::PreviewFit fit;
    if (!gloader::fitPreview(header.width, header.height, *preview, fit))
        return kResultBadHeader;
    PreviewSink sink(*preview, fit);
    return walkChunks(stream, header, sink);
}

uint8_t GImageLoaderLBM::readPixels(GStream& stream, GImage& image)
{
    Header header;
    uint8_t result = readHeader(stream, header);
    if (result != kResultOk)
        return result;
    result = gloader::checkReadSize(image, 0, header.width, header.height);
    if (result != kResultOk || !image.layers[0].pixels)
        return kResultBadHeader;
    // Without a BODY chunk the picture stays black.
    std::memset(image.layers[0].pixels, 0, size_t(header.width) * size_t(header.height) * 4);
    LayerSink sink(image);
    return walkChunks(stream, header, sink);
}
