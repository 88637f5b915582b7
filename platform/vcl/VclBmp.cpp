/*
 * Turns the bytes of a BMP file into bottom-up rows with a colour table, and such pixels back into
 * file bytes. Reading checks the headers first, then finds masks or colour table, picks the target
 * format and limits the block size before allocating it. Run-length data goes through decodeRle;
 * other rows are copied whole or, for unusual bit fields, rebuilt as 32-bit pixels with channelOf
 * and widen. Writing only adds headers, since its rows already have the file's layout. No state is
 * kept between calls.
 */
#include <algorithm>
#include <cstring>

#include "VclBitmap_p.h"

namespace plat {
namespace {

uint16_t le16(const uint8_t* p)
{
    // The bytes are promoted to int before the shift, so 0x34 0x12 gives 0x1234. Callers check the
    // length beforehand.
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t* p)
{
    // Each byte is made unsigned before its shift; as a plain int, a top byte of 0x80 or more
    // would reach the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

int64_t strideOf(int64_t width, int bits)
{
    // Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes.
    return ((width * bits + 31) / 32) * 4;
}

// A channel mask's shift and width; a mask of 0 has width 0.
struct Channel {
    int shift = 0;
    int bits = 0;
};

bool channelOf(uint32_t mask, Channel& c)
{
    c = Channel{};
    // Has to come first: with no bit set, the loop below would never end.
    if (!mask)
        return true;
    while (!(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.bits;
    }
    // 0x07E0 gives shift 5 and 6 bits with nothing left over; 0x05 leaves a second bit behind and
    // is refused.
    return mask == 0;  // one run of bits
}

// n bits widened to 8 by repeating the top bits (0x1F of 5 bits is 0xFF).
uint32_t widen(uint32_t value, int n)
{
    if (n <= 0)
        return 0;
    if (n >= 8)
        return value >> (n - 8);
    uint32_t out = 0;
    int have = 0;
    // Appends the value until at least 8 bits are there, then the return drops the surplus low
    // ones. 0x10 of 5 bits becomes 0x210 in 10 bits, and shifted right by 2 that is 0x84.
    while (have < 8) {
        out = out << n | value;
        have += n;
    }
    return out >> (have - 8);
}

// Decodes RLE8 or RLE4 into bottom-up rows of 8 or 4 bits; pixels the codes
// skip stay 0. Codes past the picture are ignored; the data must not end in
// the middle of a code.
bool decodeRle(const uint8_t* p, std::size_t n, bool four, int32_t width, int32_t height, int64_t stride,
               uint8_t* rows, std::string& reason)
{
    int64_t x = 0, y = 0;
    std::size_t i = 0;
    auto put = [&](uint8_t index) {
        // The position may lie outside the picture, so each write is checked here and nowhere
        // else.
        if (x < width && y < height) {
            uint8_t* row = rows + y * stride;
            if (four) {
                uint8_t& b = row[x / 2];
                // Even x is the high half of the byte, odd x the low half; the other half is kept
                // because it belongs to the neighbouring pixel.
                b = (x & 1) ? uint8_t((b & 0xF0) | (index & 0x0F)) : uint8_t((b & 0x0F) | index << 4);
            } else {
                row[x] = index;
            }
        }
        // Counts dropped pixels too, so a run past the right edge doesn't wrap; only an
        // end-of-line code sets x back.
        ++x;
    };
    // Also ends when y reaches height, so an end-of-picture code isn't required once the last row
    // is closed.
    while (y < height) {
        if (i + 2 > n) {
            reason = "RLE data ends inside a code";
            return false;
        }
        const uint8_t count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            // In RLE4 the value holds two indices used in turn, high half first: count 5 with 0x12
            // gives 1 2 1 2 1.
            for (int k = 0; k < count; ++k)
                put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return true;
        } else if (value == 2) {  // move right and up
            if (i + 2 > n) {
                reason = "RLE delta ends early";
                return false;
            }
            // Both distances are unsigned, so the position never moves left or down.
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {  // literal pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : value;
            // 5 literal RLE4 pixels take 3 bytes plus one of padding, so i moves on by 4. The
            // padding must be present as well.
            const std::size_t padded = (bytes + 1) & ~std::size_t(1);
            if (i + padded > n) {
                reason = "RLE literal run ends early";
                return false;
            }
            for (int k = 0; k < value; ++k) {
                const uint8_t b = p[i + (four ? std::size_t(k / 2) : std::size_t(k))];
                put(four ? ((k & 1) ? b & 0x0F : b >> 4) : b);
            }
            i += padded;
        }
    }
    return true;
}

}  // namespace

bool readVclBmp(const uint8_t* data, std::size_t size, VclBmp& bmp, std::string& reason)
{
    // 54 bytes hold the file header and the shortest info header, so the fixed fields read below
    // lie inside the data.
    if (size < 14 + 40 || data[0] != 'B' || data[1] != 'M') {
        reason = "no BMP file (signature or size)";
        return false;
    }
    const uint32_t offBits = le32(data + 10);
    const uint8_t* h = data + 14;
    const uint32_t headerSize = le32(h);
    if (headerSize < 40 || headerSize > size - 14) {
        reason = "header size " + std::to_string(headerSize);
        return false;
    }
    const int32_t width = int32_t(le32(h + 4));
    const int32_t rawHeight = int32_t(le32(h + 8));
    const int bits = le16(h + 14);
    const uint32_t compression = le32(h + 16);
    const uint32_t clrUsed = le32(h + 32);
    // The range is checked before the sign is removed, so negating rawHeight can't overflow even
    // for the smallest int32_t.
    if (width <= 0 || width > kMaxVclBmpSide || rawHeight == 0 || rawHeight < -kMaxVclBmpSide ||
        rawHeight > kMaxVclBmpSide) {
        reason = "size " + std::to_string(width) + " x " + std::to_string(rawHeight);
        return false;
    }
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    const bool fields = compression == BI_BITFIELDS;
    const bool supported =
        (compression == BI_RGB && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
        (compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4) ||
        (fields && (bits == 16 || bits == 32));
    if (!supported || (rle && topDown)) {
        reason = "unsupported variant: " + std::to_string(bits) + " bits, compression " + std::to_string(compression);
        return false;
    }

    // Bit fields sit inside a longer header, else right after a 40-byte one.
    std::size_t tableAt = 14 + std::size_t(headerSize);
    uint32_t masks[4] = {0, 0, 0, 0};
    if (fields) {
        const uint8_t* m = h + 40;
        if (headerSize == 40) {
            if (tableAt + 12 > size) {
                reason = "bit fields cut off";
                return false;
            }
            tableAt += 12;
        }
        masks[0] = le32(m);
        masks[1] = le32(m + 4);
        masks[2] = le32(m + 8);
        if (headerSize >= 56)
            masks[3] = le32(m + 12);
    }
    bmp.colors.clear();
    if (bits <= 8) {
        const uint32_t room = 1u << bits;
        // A count of 0 stands for a full table, and a larger one is cut to what an index can
        // reach, 256 for 8 bits.
        const uint32_t count = clrUsed == 0 || clrUsed > room ? room : clrUsed;
        if (tableAt + std::size_t(count) * 4 > size) {
            reason = "colour table cut off";
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* q = data + tableAt + i * 4;
            bmp.colors.push_back(RGBQUAD{q[0], q[1], q[2], 0});
        }
        tableAt += std::size_t(count) * 4;
    }
    // With an offset of 0 the pixels are taken to follow the header, masks and table directly. A
    // stated offset may leave a gap, but must not point before the end of the info header.
    const std::size_t pixelsAt = offBits == 0 ? tableAt : offBits;
    if (pixelsAt < 14 + std::size_t(headerSize) || pixelsAt > size) {
        reason = "pixel offset " + std::to_string(offBits);
        return false;
    }
    const uint8_t* pixels = data + pixelsAt;
    const std::size_t available = size - pixelsAt;

    // What the bitmap becomes.
    Channel ch[4];
    bool standard = true;
    TPixelFormat format = pf24bit;
    if (bits == 1)
        format = pf1bit;
    else if (bits == 4)
        format = pf4bit;
    else if (bits == 8)
        format = pf8bit;
    else if (bits == 16 && !fields)
        format = pf15bit;
    else if (bits == 16 && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
        format = pf16bit;
    else if (bits == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F)
        format = pf15bit;
    else if (bits == 24)
        format = pf24bit;
    else if (bits == 32 && (!fields || (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)))
        format = pf32bit;
    else {
        format = pf32bit;
        standard = false;
        // A mask of 0 passes: its channel has width 0, and widen then gives 0 for every pixel.
        for (int c = 0; c < 4; ++c)
            if (!channelOf(masks[c], ch[c])) {
                reason = "bit field mask not one run of bits";
                return false;
            }
    }
    const int outBits = standard ? bits : 32;
    const int64_t inStride = strideOf(width, bits);
    const int64_t outStride = strideOf(width, outBits);
    // outBits is never less than bits, so this limit covers the stored size too. It must precede
    // the allocation, whose size comes from the file's own fields.
    if (outStride * height > kMaxVclBmpBytes) {
        reason = "pixel block too large";
        return false;
    }
    // decodeRle relies on this zero fill for the pixels it skips.
    std::vector<uint8_t> rows(std::size_t(outStride * height), 0);
    if (rle) {
        if (!decodeRle(pixels, available, compression == BI_RLE4, width, height, outStride, rows.data(), reason))
            return false;
    } else {
        if (int64_t(available) < inStride * height) {
            reason = "pixels cut off: " + std::to_string(available) + " of " + std::to_string(inStride * height) +
                     " bytes";
            return false;
        }
        for (int32_t y = 0; y < height; ++y) {
            // Stored rows run bottom-up unless the height was negative.
            const uint8_t* in = pixels + (topDown ? int64_t(height - 1 - y) : int64_t(y)) * inStride;
            uint8_t* out = rows.data() + int64_t(y) * outStride;
            if (standard) {
                // Both strides are equal here because outBits equals bits, so the row goes over
                // with its padding.
                std::memcpy(out, in, std::size_t(inStride));
                continue;
            }
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t v = bits == 16 ? le16(in + x * 2) : le32(in + x * 4);
                uint8_t* o = out + x * 4;
                // The masks start with red while the bytes start with blue, hence the reversed
                // indices. With a green mask of 0x0F00, v = 0x0A00 gives 0xA, widened to 0xAA.
                o[0] = uint8_t(widen((v & masks[2]) >> ch[2].shift, ch[2].bits));
                o[1] = uint8_t(widen((v & masks[1]) >> ch[1].shift, ch[1].bits));
                o[2] = uint8_t(widen((v & masks[0]) >> ch[0].shift, ch[0].bits));
                o[3] = uint8_t(widen((v & masks[3]) >> ch[3].shift, ch[3].bits));
            }
        }
    }
    // These are set only once every check has passed. The colour table was filled earlier, so bmp
    // counts only when the result is true.
    bmp.width = width;
    bmp.height = height;
    bmp.format = format;
    bmp.rows.swap(rows);
    return true;
}

void writeVclBmp(TPixelFormat format, int width, int height, const std::vector<RGBQUAD>& colors,
                 const uint8_t* bits, bool topDown, std::vector<uint8_t>& file)
{
    const bool empty = width <= 0 || height <= 0 || !bits;
    // Zero sizes make stride and image size 0 as well, so the file ends after its headers and any
    // table or masks.
    if (empty)
        width = height = 0;
    // Any format not named here is written as 32 bits.
    const int bitCount = format == pf1bit ? 1 : format == pf4bit ? 4 : format == pf8bit ? 8
                       : (format == pf15bit || format == pf16bit) ? 16 : format == pf24bit ? 24 : 32;
    const bool table = bitCount <= 8;
    const bool fields = format == pf16bit;
    const uint32_t tableBytes = table ? uint32_t(colors.size()) * 4 : fields ? 12 : 0;
    const int64_t stride = strideOf(width, bitCount);
    const uint32_t imageBytes = uint32_t(stride * height);
    const uint32_t offBits = 14 + 40 + tableBytes;
    file.clear();
    file.reserve(offBits + imageBytes);
    file.push_back('B');
    file.push_back('M');
    put32(file, offBits + imageBytes);
    put32(file, 0);
    put32(file, offBits);
    put32(file, 40);
    put32(file, uint32_t(width));
    put32(file, uint32_t(height));
    put16(file, 1);
    put16(file, uint32_t(bitCount));
    // pf15bit needs no masks, since 16 bits without bit fields are read as 5-5-5; 5-6-5 has to be
    // spelled out.
    put32(file, fields ? BI_BITFIELDS : BI_RGB);
    put32(file, imageBytes);
    put32(file, 3780);  // 96 dpi in pixels per metre
    put32(file, 3780);
    put32(file, table ? uint32_t(colors.size()) : 0);
    put32(file, 0);
    if (fields) {
        put32(file, 0xF800);
        put32(file, 0x07E0);
        put32(file, 0x001F);
    }
    if (table)
        for (const RGBQUAD& c : colors) {
            file.push_back(c.rgbBlue);
            file.push_back(c.rgbGreen);
            file.push_back(c.rgbRed);
            file.push_back(0);
        }
    // Rows are copied whole, so the caller's rows must already be padded to stride bytes. For 3
    // top-down rows, file row 0 is memory row 2.
    for (int y = 0; y < height; ++y) {
        // File row y counts from the bottom.
        const uint8_t* row = bits + (topDown ? int64_t(height - 1 - y) : int64_t(y)) * stride;
        file.insert(file.end(), row, row + stride);
    }
}

}  // namespace plat
