#include "PcdDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "GFileStream.h"
#include "GException.h"

namespace {

struct Level {
    int32_t width;
    int32_t height;
};

constexpr Level kLevels[6] = {{0, 0}, {192, 128}, {384, 256}, {768, 512}, {1536, 1024}, {3072, 2048}};
// Where the plain levels' row pairs start in an image file.
constexpr int32_t kPlainOffsets[4] = {0, 0x2000, 0xB800, 0x30000};
// A file of exactly this size holds the plain levels only.
constexpr int32_t kPlainOnlySize = 0xC0000;
// The first Huffman table of 4Base.
constexpr int32_t kLevel4Table = 0xC2000;
// Overview files: the level-1 planes of image n.
constexpr int32_t kOverviewPlanes = 10240;
constexpr int32_t kOverviewStride = 0x9000;
// Files beyond this are not Photo CD images; the limit keeps the positions
// in 32 bits.
constexpr int64_t kMaxFileSize = int64_t(1) << 30;
// How far the sync search looks for its first 0xFF 0xFF.
constexpr int32_t kSyncReach = 10240;

// --- the colour conversion -------------------------------------------------

// Shifts right by 8 rounding toward minus infinity, also for negative values.
int32_t floorShift8(int32_t v)
{
    return v >= 0 ? v >> 8 : -((-v + 255) >> 8);
}

// The five terms of the conversion for every byte value, and a clamp over
// every sum they can make.
struct ColourTables {
    int32_t luma[256];
    int32_t redC2[256];
    int32_t greenC2[256];
    int32_t greenC1[256];
    int32_t blueC1[256];
    static constexpr int32_t kClampOffset = 512;
    uint8_t clamp[1536];

    ColourTables()
    {
        for (int32_t v = 0; v < 256; ++v) {
            luma[v] = (360 * v) >> 8;
            redC2[v] = floorShift8(512 * v - 70144);
            greenC2[v] = floorShift8(35072 - 256 * v);
            greenC1[v] = floorShift8(13312 - 85 * v);
            blueC1[v] = floorShift8(512 * v - 79872);
        }
        for (int32_t i = 0; i < 1536; ++i)
            clamp[i] = uint8_t(std::clamp(i - kClampOffset, 0, 255));
    }

    void toRgb(uint8_t y, uint8_t c1, uint8_t c2, unsigned char* rgb) const
    {
        const int32_t l = luma[y] + kClampOffset;
        rgb[0] = clamp[l + redC2[c2]];
        rgb[1] = clamp[l + greenC2[c2] + greenC1[c1]];
        rgb[2] = clamp[l + blueC1[c1]];
    }
};

const ColourTables& colourTables()
{
    static const ColourTables tables;
    return tables;
}

// --- upsampling --------------------------------------------------------------

// Doubles n samples into 2n: each sample, then the rounded-up average with
// its right neighbour; the last two outputs both the last sample.
void doubleSamples(const uint8_t* in, int32_t n, uint8_t* out)
{
    for (int32_t j = 0; j + 1 < n; ++j) {
        out[2 * j] = in[j];
        out[2 * j + 1] = uint8_t((in[j] + in[j + 1] + 1) >> 1);
    }
    out[2 * n - 2] = in[n - 1];
    out[2 * n - 1] = in[n - 1];
}

// Fills the odd rows of count rows of length bytes from the even rows
// around them; the last odd row from the row above alone.
void fillOddRows(uint8_t* const* rows, int32_t length, int32_t count)
{
    for (int32_t r = 0; r + 2 < count; r += 2) {
        const uint8_t* a = rows[r];
        const uint8_t* b = rows[r + 2];
        uint8_t* out = rows[r + 1];
        int32_t j = 0;
        for (; j + 2 < length; j += 2) {
            out[j] = uint8_t((a[j] + b[j] + 1) >> 1);
            out[j + 1] = uint8_t((a[j] + a[j + 2] + b[j] + b[j + 2] + 2) >> 2);
        }
        out[length - 2] = out[length - 1] = uint8_t((a[length - 2] + b[length - 2] + 1) >> 1);
    }
    const uint8_t* a = rows[count - 2];
    uint8_t* out = rows[count - 1];
    int32_t j = 0;
    for (; j + 2 < length; j += 2) {
        out[j] = a[j];
        out[j + 1] = uint8_t((a[j] + a[j + 2] + 1) >> 1);
    }
    out[length - 2] = out[length - 1] = a[length - 2];
}

// Row r / 2's first length / 2 bytes, doubled, become row r for every even
// r, from the bottom up so that nothing is overwritten before it is read.
void doubleRows(uint8_t* const* rows, int32_t length, int32_t count)
{
    std::vector<uint8_t> half(size_t(length / 2));
    for (int32_t r = (count - 2) & ~1; r >= 0; r -= 2) {
        std::memcpy(half.data(), rows[r / 2], half.size());
        doubleSamples(half.data(), length / 2, rows[r]);
    }
}

// --- bits, tables and residuals --------------------------------------------

// Reads the residual data most significant bit first, never past the file.
class BitReader {
public:
    BitReader(const std::vector<uint8_t>& data, int64_t byteOffset) : m_data(data), m_bit(byteOffset * 8) {}

    int64_t bytePosition() const { return m_bit >> 3; }
    bool atByteInFile() const { return m_bit >= 0 && (m_bit >> 3) < int64_t(m_data.size()); }

    // The next 16 bits; bits beyond the end of the file read as 0.
    uint32_t peek16() const
    {
        uint32_t v = 0;
        const int64_t byte = m_bit >> 3;
        for (int i = 0; i < 3; ++i) {
            const int64_t at = byte + i;
            v = v << 8 | (at < int64_t(m_data.size()) ? m_data[size_t(at)] : 0u);
        }
        return (v >> (8 - (m_bit & 7))) & 0xFFFF;
    }

    // False when the bits would run past the file.
    bool skip(int n)
    {
        if (m_bit + n > int64_t(m_data.size()) * 8)
            return false;
        m_bit += n;
        return true;
    }

    // To the next sync 0xFFFE and past it: from the first whole byte on,
    // the next byte 0xFF followed by 0xFF within reach, then bit by bit
    // until the 16 bits match.
    bool findSync()
    {
        const int64_t size = int64_t(m_data.size());
        int64_t byte = (m_bit + 7) >> 3;
        const int64_t end = std::min<int64_t>(size - 1, byte + kSyncReach);
        while (byte < end && !(m_data[size_t(byte)] == 0xFF && m_data[size_t(byte) + 1] == 0xFF))
            ++byte;
        if (byte >= end)
            return false;
        // A run of ones ends in the sync's zero bit; a zero bit before the
        // pattern means it was no sync.
        for (m_bit = byte * 8; m_bit + 16 <= size * 8; ++m_bit) {
            const uint32_t bits = peek16();
            if (bits == 0xFFFE)
                return skip(16);
            if (bits != 0xFFFF)
                return false;
        }
        return false;
    }

private:
    const std::vector<uint8_t>& m_data;
    int64_t m_bit;
};

// A stored table at offset: N, then N + 1 entries (length - 1, 16-bit code,
// signed value). The stored size, or -1 for a table the file does not hold,
// a length outside 1 to 16, a code whose slots run past the table, or codes
// that overlap.
int32_t readHuffmanTable(const std::vector<uint8_t>& data, int64_t offset, PcdHuffmanTable& table)
{
    if (offset < 0 || offset >= int64_t(data.size()))
        return -1;
    const int32_t entries = data[size_t(offset)] + 1;
    const int64_t stored = 1 + 4 * int64_t(entries);
    if (offset + stored > int64_t(data.size()))
        return -1;
    table.value.assign(65536, 0);
    table.length.assign(65536, 0);
    for (int32_t e = 0; e < entries; ++e) {
        const uint8_t* entry = &data[size_t(offset + 1 + 4 * e)];
        const int32_t length = entry[0] + 1;
        const int32_t code = entry[1] << 8 | entry[2];
        if (length > 16)
            return -1;
        const int32_t slots = 65536 >> length;
        if (code + slots > 65536)
            return -1;
        for (int32_t s = code; s < code + slots; ++s) {
            if (table.length[size_t(s)] != 0)
                return -1;
            table.length[size_t(s)] = uint8_t(length);
            table.value[size_t(s)] = int8_t(entry[3]);
        }
    }
    return int32_t(stored);
}

// Adds the residual rows of level (4 or 5) found from offset on to the
// planes. The size of the data used (for where the next level's tables
// lie), or -1.
int64_t decodeResiduals(PcdImage& image, int level, int64_t offset)
{
    const int32_t lastRow = level == 4 ? 1024 : 2048;
    const int shift = image.resolution - level;
    const int32_t first = image.top >> shift;
    const int32_t end = (image.top + image.height) >> shift;
    BitReader bits(image.data, offset);
    int32_t row = -1;
    while (row < lastRow) {
        if (!bits.findSync())
            return -1;
        const uint32_t header = bits.peek16();
        if (!bits.skip(16))
            return -1;
        const uint32_t plane = header >> 14;
        row = int32_t((header >> 1) & 0x1FFF);
        if (row > lastRow)
            return -1;
        if (row < first || row >= end)
            continue;
        uint8_t* target = nullptr;
        const PcdHuffmanTable* table = nullptr;
        int columnShift = shift;
        switch (plane) {
        case 0:
            target = image.luma[size_t(row - first)];
            table = &image.tables[0];
            break;
        case 2:
            target = image.chroma1[size_t((row - first) >> 1)];
            table = &image.tables[1];
            columnShift = shift + 1;
            break;
        case 3:
            target = image.chroma2[size_t((row - first) >> 1)];
            table = &image.tables[2];
            columnShift = shift + 1;
            break;
        default:
            return -1;
        }
        if (table->length.empty())
            return -1;
        const int32_t skipped = image.left >> columnShift;
        const int32_t count = image.width >> columnShift;
        for (int32_t c = 0; c < skipped + count; ++c) {
            const uint32_t code = bits.peek16();
            const int length = table->length[code];
            if (length == 0 || !bits.skip(length))
                return -1;
            if (c >= skipped) {
                uint8_t& sample = target[c - skipped];
                sample = uint8_t(std::clamp(sample + table->value[code], 0, 255));
            }
        }
    }
    return (bits.bytePosition() - offset + 0x67FF) / 2048 * 2048;
}

// The Base region under the selection, upsampled by 2 into the planes:
// Base row pair k to plane rows 4k and 4k + 2, its chroma rows to chroma row
// 2k, each doubled horizontally.
bool expandBase(PcdImage& image, int factor)
{
    const int32_t W = kLevels[3].width;
    const int32_t left = image.left / factor;
    const int32_t top = image.top / factor;
    const int32_t width = image.width / factor;
    const int32_t height = image.height / factor;
    const int64_t firstPair = int64_t(kPlainOffsets[3]) + int64_t(W / 2) * top * 3;
    if (firstPair + int64_t(3) * W * (height / 2) > int64_t(image.data.size()))
        return false;
    for (int32_t k = 0; k < height / 2; ++k) {
        const uint8_t* pair = &image.data[size_t(firstPair + int64_t(3) * W * k)];
        doubleSamples(pair + left, width, image.luma[size_t(4 * k)]);
        doubleSamples(pair + W + left, width, image.luma[size_t(4 * k + 2)]);
        doubleSamples(pair + 2 * W + left / 2, width / 2, image.chroma1[size_t(2 * k)]);
        doubleSamples(pair + 2 * W + W / 2 + left / 2, width / 2, image.chroma2[size_t(2 * k)]);
    }
    return true;
}

// The chroma of pixel (x, y) of the region from the half-size plane: the
// sample, or the rounded-up average of the two or four around the pixel; a
// neighbour missing at the right or bottom edge is the last sample.
uint8_t chromaAt(const std::vector<uint8_t*>& rows, int32_t chromaWidth, int32_t chromaHeight, int32_t x, int32_t y)
{
    const int32_t j = x >> 1;
    const int32_t i = y >> 1;
    const int32_t j2 = std::min(j + 1, chromaWidth - 1);
    const int32_t i2 = std::min(i + 1, chromaHeight - 1);
    const uint8_t* a = rows[size_t(i)];
    if (!(y & 1))
        return (x & 1) ? uint8_t((a[j] + a[j2] + 1) >> 1) : a[j];
    const uint8_t* b = rows[size_t(i2)];
    if (!(x & 1))
        return uint8_t((a[j] + b[j] + 1) >> 1);
    return uint8_t((a[j] + a[j2] + b[j] + b[j2] + 2) >> 2);
}

}  // namespace

int pcdOpenData(PcdImage& image, std::vector<uint8_t> data)
{
    colourTables();
    pcdClose(image);
    if (int64_t(data.size()) > kMaxFileSize)
        return -1;
    image.size = int32_t(data.size());
    image.data = std::move(data);
    if (image.size >= 12 && std::memcmp(image.data.data(), "PCD_OPA", 7) == 0) {
        image.overviewCount = image.data[10] << 8 | image.data[11];
        return image.overviewCount;
    }
    if (image.size > kPlainOnlySize - 1)
        return 0;
    pcdClose(image);
    return -1;
}

int pcdOpen(PcdImage& image, const char* path)
{
    pcdClose(image);
    std::vector<uint8_t> data;
    try {
        GFileStream file(path, GFileStream::OpenExisting, GStream::AccessRead);
        if (!file.seek(0, GStream::OriginEnd))
            return -1;
        const int64_t size = file.tell();
        if (size < 0 || size > kMaxFileSize || !file.seek(0, GStream::OriginBegin))
            return -1;
        data.resize(size_t(size));
        if (size > 0 && file.read(data.data(), int(size)) != int(size))
            return -1;
    } catch (const GExFileStreamError&) {
        return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return pcdOpenData(image, std::move(data));
}

int pcdRotation(const PcdImage& image, int imageNumber)
{
    if (image.overviewCount > 0) {
        const int64_t at = 12 + int64_t(imageNumber);
        return imageNumber >= 0 && at < int64_t(image.data.size()) ? image.data[size_t(at)] & 3 : 0;
    }
    return image.data.size() > 72 ? image.data[72] & 3 : 0;
}

int pcdSelect(PcdImage& image, int resolution, int imageNumber, int rotation, int* left, int* top, int* width,
              int* height)
{
    pcdRelease(image);
    if (image.data.empty() || !left || !top || !width || !height)
        return -1;
    if (image.overviewCount > 0) {
        if (imageNumber < 0 || imageNumber >= image.overviewCount || resolution != 1)
            return -1;
    } else if (resolution < 1 || resolution > 5 || (resolution > 3 && image.size == kPlainOnlySize)) {
        return -1;
    }
    rotation &= 3;
    const int32_t W = kLevels[resolution].width;
    const int32_t H = kLevels[resolution].height;
    const bool upright = !(rotation & 1);
    if (*left == 0 && *width == 0)
        *width = upright ? W : H;
    if (*top == 0 && *height == 0)
        *height = upright ? H : W;
    const int grid = resolution == 5 ? 8 : resolution == 4 ? 4 : 2;
    for (int* v : {left, top, width, height})
        *v = *v / grid * grid;
    // The output region within the output's size, then back to the stored image.
    const int32_t outWidth = upright ? W : H;
    const int32_t outHeight = upright ? H : W;
    if (*left < 0 || *top < 0 || *width <= 0 || *height <= 0 || *left > outWidth - *width ||
        *top > outHeight - *height)
        return -1;
    int32_t l = *left, t = *top, w = *width, h = *height;
    switch (rotation) {
    case 1: l = W - *top - *height, t = *left, w = *height, h = *width; break;
    case 2: l = W - *left - *width, t = H - *top - *height; break;
    case 3: l = *top, t = H - *left - *width, w = *height, h = *width; break;
    default: break;
    }
    image.resolution = resolution;
    image.imageNumber = imageNumber;
    image.rotation = rotation;
    image.left = l;
    image.top = t;
    image.width = w;
    image.height = h;
    try {
        image.luma.resize(size_t(h));
        image.chroma1.resize(size_t(h / 2));
        image.chroma2.resize(size_t(h / 2));
        if (resolution <= 3) {
            int64_t first = image.overviewCount > 0 ? kOverviewPlanes + int64_t(imageNumber) * kOverviewStride
                                                    : kPlainOffsets[resolution];
            first += int64_t(W / 2) * t * 3;
            if (first + int64_t(3) * W * (h / 2) > int64_t(image.data.size())) {
                pcdRelease(image);
                return -1;
            }
            for (int32_t i = 0; i < h; i += 2) {
                uint8_t* pair = &image.data[size_t(first + int64_t(3) * W * (i / 2))];
                image.luma[size_t(i)] = pair + l;
                image.luma[size_t(i) + 1] = pair + l + W;
                image.chroma1[size_t(i / 2)] = pair + 2 * W + l / 2;
                image.chroma2[size_t(i / 2)] = pair + 2 * W + W / 2 + l / 2;
            }
        } else {
            image.planes.assign(size_t(w) * size_t(h) * 3 / 2, 0);
            uint8_t* at = image.planes.data();
            for (int32_t i = 0; i < h; ++i, at += w)
                image.luma[size_t(i)] = at;
            for (int32_t i = 0; i < h / 2; ++i, at += w / 2)
                image.chroma1[size_t(i)] = at;
            for (int32_t i = 0; i < h / 2; ++i, at += w / 2)
                image.chroma2[size_t(i)] = at;
        }
    } catch (const std::bad_alloc&) {
        pcdRelease(image);
        return -1;
    }
    return 0;
}

int pcdDecode(PcdImage& image)
{
    if (image.resolution < 1)
        return -1;
    if (image.resolution <= 3)
        return 0;
    const int32_t w = image.width;
    const int32_t h = image.height;
    try {
        if (image.resolution == 4) {
            if (!expandBase(image, 2))
                return -1;
            fillOddRows(image.chroma1.data(), w / 2, h / 2);
            fillOddRows(image.chroma2.data(), w / 2, h / 2);
            fillOddRows(image.luma.data(), w, h);
            const int32_t table = readHuffmanTable(image.data, kLevel4Table, image.tables[0]);
            if (table < 0)
                return -1;
            const int64_t residuals = (int64_t(kLevel4Table) + table + 2047) / 1024 * 1024;
            return decodeResiduals(image, 4, residuals) < 0 ? -1 : 0;
        }
        if (!expandBase(image, 4))
            return -1;
        for (std::vector<uint8_t*>* chroma : {&image.chroma1, &image.chroma2}) {
            fillOddRows(chroma->data(), w / 4, h / 4);
            doubleRows(chroma->data(), w / 2, h / 2);
            fillOddRows(chroma->data(), w / 2, h / 2);
        }
        fillOddRows(image.luma.data(), w / 2, h / 2);
        const int32_t table = readHuffmanTable(image.data, kLevel4Table, image.tables[0]);
        if (table < 0)
            return -1;
        const int64_t level4 = (int64_t(kLevel4Table) + table + 2047) / 1024 * 1024;
        const int64_t used = decodeResiduals(image, 4, level4);
        if (used < 0)
            return -1;
        doubleRows(image.luma.data(), w, h);
        fillOddRows(image.luma.data(), w, h);
        int64_t at = level4 + used;
        for (PcdHuffmanTable& t : image.tables) {
            const int32_t size = readHuffmanTable(image.data, at, t);
            if (size < 0)
                return -1;
            at += size;
        }
        const int64_t level5 = (at + 2047) / 1024 * 1024;
        return decodeResiduals(image, 5, level5) < 0 ? -1 : 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int pcdReadLine(PcdImage& image, int line, unsigned char* rgb)
{
    if (image.resolution < 1 || !rgb)
        return -1;
    const ColourTables& colour = colourTables();
    const int32_t w = image.width;
    const int32_t h = image.height;
    const bool columns = image.rotation & 1;
    const int32_t lines = columns ? w : h;
    const int32_t length = columns ? h : w;
    if (line < 0 || line >= lines)
        return -1;
    for (int32_t p = 0; p < length; ++p, rgb += 3) {
        int32_t x = 0, y = 0;
        switch (image.rotation) {
        case 0: x = p, y = line; break;
        case 1: x = w - 1 - line, y = p; break;
        case 2: x = w - 1 - p, y = h - 1 - line; break;
        default: x = line, y = h - 1 - p; break;
        }
        colour.toRgb(image.luma[size_t(y)][x], chromaAt(image.chroma1, w / 2, h / 2, x, y),
                     chromaAt(image.chroma2, w / 2, h / 2, x, y), rgb);
    }
    return 0;
}

void pcdRelease(PcdImage& image)
{
    image.luma.clear();
    image.chroma1.clear();
    image.chroma2.clear();
    image.planes.clear();
    image.planes.shrink_to_fit();
    for (PcdHuffmanTable& table : image.tables) {
        table.value.clear();
        table.length.clear();
    }
    image.resolution = 0;
}

void pcdClose(PcdImage& image)
{
    pcdRelease(image);
    image = PcdImage();
}
