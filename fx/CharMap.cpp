/*
 * Turns a BMP file into a map of one byte per pixel, top row first. Indexed images keep their
 * palette indices as values, while 16, 24 and 32 bit images are averaged to a grey level. readBmp
 * checks the headers, allocates a zeroed map and then decodes either run-length commands or plain
 * rows through a small buffered reader. Headers it refuses leave the map empty; data that ends
 * early leaves the remaining pixels 0 at the full size.
 */
#include "CharMap.h"

#include <new>

#include "GByteOrder.h"
#include "GException.h"
#include "GFileStream.h"

namespace {

// Bytes of a stream one at a time through a small buffer, so that no row of
// a huge claimed width is ever allocated; -1 at the end.
class ByteReader {
public:
    // The reader fetches ahead of what get() hands out, so the stream must not be read directly
    // once decoding has begun.
    explicit ByteReader(GStream& in) : m_in(in) {}

    int get()
    {
        if (m_pos == m_len) {
            if (m_end)
                return -1;
            m_len = m_in.read(m_buffer, int(sizeof m_buffer));
            m_pos = 0;
            if (m_len <= 0) {
                m_len = 0;
                // The end is remembered: every later get() gives -1 without touching the stream,
                // so callers may test just the last of several reads.
                m_end = true;
                return -1;
            }
        }
        return m_buffer[m_pos++];
    }

    bool skip(int64_t n)
    {
        for (; n > 0; --n)
            if (get() < 0)
                return false;
        return true;
    }

private:
    GStream& m_in;
    uint8_t m_buffer[4096];
    int m_pos = 0;
    int m_len = 0;
    bool m_end = false;
};

// Part j (0-based, from the high bits) of a byte of bitCount-bit indices.
inline uint8_t part(int byte, int j, int bitCount)
{
    // With 4 bits, byte 0xB4 gives 11 for j = 0 and 4 for j = 1; with 8 bits, j = 0 gives the
    // whole byte.
    return uint8_t((byte >> (8 - (j + 1) * bitCount)) & ((1 << bitCount) - 1));
}

}  // namespace

CharMap::CharMap(int width, int height)
{
    // The product is taken in 64 bits, since two large ints would overflow before the comparison.
    if (width > 0 && height > 0 && int64_t(width) * height <= kMaxPixels)
        allocate(width, height);
}

CharMap::CharMap(const GString& name, int kind, const GString& effectFolder)
{
    try {
        GFileStream in(resolvePath(name, kind, effectFolder), GFileStream::OpenExisting, GStream::AccessRead);
        readBmp(in);
    } catch (const GExFileStreamError&) {
        // A missing or unreadable file gives the empty map.
    }
}

GFileName CharMap::resolvePath(const GString& name, int kind, const GString& effectFolder)
{
    const GFileName file(name);
    // A name with a folder of its own is used as given. Otherwise effectFolder is put in front
    // with no separator added, so it must already end with one.
    if (!file.getPath().isEmpty() || (kind != Brush && kind != Paper))
        return file;
    return GFileName(effectFolder + (kind == Brush ? "art_brushes/" : "art_paper/") + name);
}

void CharMap::clear()
{
    // Swapping with an empty vector releases the memory, which a plain clear() need not do.
    std::vector<uint8_t>().swap(m_pixels);
    m_width = m_height = 0;
}

bool CharMap::allocate(int width, int height)
{
    clear();
    try {
        // The size limit is the caller's duty. Width and height are set only after this succeeds,
        // so they never describe pixels that are not there.
        m_pixels.assign(std::size_t(int64_t(width) * height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

void CharMap::readBmp(GStream& in)
{
    clear();
    uint8_t fileHeader[14];
    if (in.read(fileHeader, 14) != 14 || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return;
    // The 40-byte information header and the four bytes after it.
    uint8_t info[44];
    // These 44 bytes bring the stream to offset 58, four past the headers.
    if (in.read(info, 44) != 44 || gbytes::getLE32(info) != 40)
        return;
    // Gives the palette size: an offset of 1078 means (1078 - 54) / 4 = 256 entries.
    const uint32_t dataOffset = gbytes::getLE32(fileHeader + 10);
    const int32_t width = int32_t(gbytes::getLE32(info + 4));
    const int32_t height = int32_t(gbytes::getLE32(info + 8));
    const int planes = gbytes::getLE16(info + 12);
    const int bitCount = gbytes::getLE16(info + 14);
    const uint32_t compression = gbytes::getLE32(info + 16);
    uint32_t coloursUsed = gbytes::getLE32(info + 32);
    // Unsigned on purpose: an offset below 54 gives a huge count, refused.
    const uint32_t entries = (dataOffset - 40u - 14u) / 4u;
    if (coloursUsed == 0 && bitCount <= 8)
        coloursUsed = entries;
    if (height == 0 || width <= 0 || planes != 1 || entries > 256 || coloursUsed > 256)
        return;
    const bool topDown = height < 0;
    // Widened before the negation, because the lowest 32-bit height has no positive 32-bit
    // counterpart.
    const int64_t rows = topDown ? -int64_t(height) : int64_t(height);
    if (int64_t(width) * rows > kMaxPixels)
        return;
    const bool indexed = bitCount == 1 || bitCount == 4 || bitCount == 8;
    // For indexed depths any compression value but 0 is decoded as run-length.
    const bool runLength = indexed && compression != 0;
    if (runLength && topDown)
        return;
    // To offset 54 + 4 * entries, where the rows begin.
    if (!in.seek(int32_t(entries * 4) - 4, GStream::OriginCurrent))
        return;
    if (!allocate(width, int(rows)))
        return;

    ByteReader bytes(in);
    const int64_t w = width;
    // Rows are padded to four bytes: 3 pixels of 24 bits need 9 bytes and take 12.
    const int64_t rowBytes = ((bitCount * w - 1) / 32) * 4 + 4;
    if (runLength) {
        const int parts = 8 / bitCount;
        // Run-length data starts at the bottom row and works upwards.
        int64_t x = 0, row = rows - 1;
        auto put = [&](uint8_t v) {
            if (x >= 0 && x < w && row >= 0 && row < rows)
                m_pixels[std::size_t(row * w + x)] = v;
            ++x;
        };
        // x == w is still allowed, since a full row is normally followed by its end-of-line
        // command.
        while (row >= 0 && x <= w) {
            const int count = bytes.get();
            const int value = bytes.get();
            if (value < 0)
                return;
            if (count > 0) {
                // The indices in the byte alternate: at 4 bits, count 5 with value 0x12 writes 1,
                // 2, 1, 2, 1.
                for (int k = 0; k < count && x < w; ++k)
                    put(bitCount == 8 ? uint8_t(value) : part(value, k % parts, bitCount));
            } else if (value == 0) {
                --row;
                x = 0;
            } else if (value == 1) {
                return;
            } else if (value == 2) {
                // A jump: right by dx and up by dy, leaving the pixels passed over at 0.
                const int dx = bytes.get();
                const int dy = bytes.get();
                if (dy < 0)
                    return;
                x += dx;
                row -= dy;
            } else {
                const int n = (value * bitCount + 7) / 8;
                // All n bytes are consumed even when the row is full, so that the next command is
                // read from the right place.
                for (int k = 0; k < n; ++k) {
                    const int b = bytes.get();
                    if (b < 0)
                        return;
                    for (int j = 0; j < parts && x < w; ++j)
                        put(part(b, j, bitCount));
                }
                const int padded = bitCount == 4 && (value & 1) ? value + 1 : value;
                // Literal bytes are padded to an even number: 5 pixels of 4 bits round up to 6,
                // fill 3 bytes and are followed by one filler byte.
                if ((padded / parts) & 1)
                    bytes.get();
            }
        }
        return;
    }
    // Other depths stop only here, after the allocation, so the map keeps its size with every
    // pixel 0.
    if (!indexed && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return;
    for (int64_t n = 0; n < rows; ++n) {
        // Bottom-up files store the last row first, so row n goes to rows - 1 - n.
        uint8_t* out = m_pixels.data() + (topDown ? n : rows - 1 - n) * w;
        int64_t used = 0;
        if (indexed) {
            const int parts = 8 / bitCount;
            for (int64_t x = 0; x < w;) {
                const int b = bytes.get();
                if (b < 0)
                    return;
                ++used;
                // Stopping at w drops the unused low bits of a row's last byte.
                for (int j = 0; j < parts && x < w; ++j)
                    out[x++] = part(b, j, bitCount);
            }
        } else {
            const int size = bitCount / 8;
            for (int64_t x = 0; x < w; ++x) {
                int p[4];
                for (int k = 0; k < size; ++k)
                    if ((p[k] = bytes.get()) < 0)
                        return;
                used += size;
                if (bitCount == 16) {
                    const int v = p[0] | p[1] << 8;
                    // Five bits per channel, each scaled by 8 before averaging: 0x7FFF gives 248,
                    // not 255.
                    out[x] = uint8_t(((v >> 10 & 31) * 8 + (v >> 5 & 31) * 8 + (v & 31) * 8) / 3);
                } else {
                    // The fourth byte of a 32-bit pixel is read to stay in step but has no effect.
                    out[x] = uint8_t((p[0] + p[1] + p[2]) / 3);
                }
            }
        }
        // Passes over the row padding; without it the next row would start inside these filler
        // bytes.
        if (!bytes.skip(rowBytes - used))
            return;
    }
}
