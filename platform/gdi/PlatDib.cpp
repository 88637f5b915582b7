// DIB formats, their rows in and out of 32-bit surfaces, and the bitmap
// objects: DIB sections, device bitmaps, DIB conversions and packed DIBs.

#include <algorithm>
#include <cstring>
#include <limits>

#include "PlatBitmap.h"
#include "PlatGdi.h"
#include "PlatGdi_p.h"

namespace plat::gdi {

namespace {

// DIB headers are little-endian; they may sit at any address.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift, since a byte of 128 or more moved up by 24 bits does not
// fit an int.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Sizes the layer makes surfaces for: a gigabyte of pixels, two of DIB bits.
constexpr int64_t kMaxPixels = int64_t(1) << 28;
constexpr int64_t kMaxImageBytes = int64_t(1) << 31;
// Bounds the size field of a header. It matters most where a caller passes only a pointer and the
// available length is taken as unlimited.
constexpr uint32_t kMaxHeaderSize = 4096;

// True for one unbroken run of set bits. 0x07E0 shifts down to 0x3F, and 0x3F & 0x40 is 0; 0x05
// fails, as 5 & 6 is 4. Zero is sorted out first because the shifting loop would not end on it.
bool contiguous(uint32_t mask)
{
    if (!mask)
        return false;
    while (!(mask & 1))
        mask >>= 1;
    return (mask & (mask + 1)) == 0;
}

// __builtin_ctz is undefined for 0, hence the test.
int lowBit(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }
// Counting the set bits gives the width only because readDibFormat admits no mask with gaps.
int bitWidth(uint32_t mask) { return __builtin_popcount(mask); }

// A channel of n bits widened to 8 by repeating its top bits.
uint32_t widen(uint32_t value, int n)
{
    // Also keeps the loop below from running forever with a step of 0.
    if (n <= 0)
        return 0;
    if (n >= 8)
        return (value >> (n - 8)) & 0xFF;
    uint32_t out = 0;
    // Copies of the value are laid from bit 7 downwards. For five bits, 22 gives 22 << 3 = 176,
    // then 22 >> 2 = 5, together 181; 31 fills up to exactly 255.
    for (int b = 8; b > 0; b -= n)
        out |= b >= n ? value << (b - n) : value >> (n - b);
    return out & 0xFF;
}

// Keeps the top n bits, which undoes widen for up to eight bits: 181 narrowed to five is 22 again.
// That keeps the colour bits of a 16-bit DIB unchanged through a pull and a push.
uint32_t narrow(uint32_t channel, int n)
{
    return n >= 8 ? channel << (n - 8) : channel >> (8 - n);
}

struct Channel {
    int shift;
    int bits;
};

// An exact match ends the search; otherwise the smallest squared distance over the three channels
// wins, and the lower index on a tie. An empty table gives 0.
uint32_t nearestIndex(const std::vector<uint32_t>& colours, uint32_t rgb)
{
    uint32_t best = 0;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = colours[i];
        if (c == rgb)
            return uint32_t(i);
        const int64_t dr = int64_t(c >> 16 & 0xFF) - (rgb >> 16 & 0xFF);
        const int64_t dg = int64_t(c >> 8 & 0xFF) - (rgb >> 8 & 0xFF);
        const int64_t db = int64_t(c & 0xFF) - (rgb & 0xFF);
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance)
            bestDistance = d, best = uint32_t(i);
    }
    return best;
}

// With these masks a DIB pixel has the layout of a surface pixel, so rows can be copied without
// conversion.
bool standardMasks32(const DibFormat& f)
{
    return f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF;
}

}  // namespace

// Checks a header and works out the row stride, masks, colour table and the offset of the pixels.
// f is filled along the way, so after false its contents mean nothing.
bool readDibFormat(const uint8_t* info, std::size_t available, DibFormat& f)
{
    if (!info || available < 40)
        return false;
    const uint32_t size = le32(info);
    if (size < 40 || size > kMaxHeaderSize || size > available)
        return false;
    const int32_t width = int32_t(le32(info + 4));
    const int32_t height = int32_t(le32(info + 8));
    const uint16_t planes = le16(info + 12);
    const int bitCount = le16(info + 14);
    const uint32_t compression = le32(info + 16);
    const uint32_t clrUsed = le32(info + 32);
    // The smallest int32_t has no positive counterpart, so it is refused before the height is
    // negated below.
    if (planes != 1 || width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min())
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    f.width = width;
    f.topDown = height < 0;
    f.height = height < 0 ? -height : height;
    f.bitCount = bitCount;
    f.compression = compression;
    // Multiplied in 64 bits, where two positive int32_t values can't overflow. Checking here also
    // bounds the sizes computed from now on.
    if (int64_t(f.width) * f.height > kMaxPixels)
        return false;
    // Rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, which take 8 units
    // or 32 bytes instead of 30.
    f.stride = std::size_t((int64_t(f.width) * bitCount + 31) / 32 * 4);
    if (int64_t(f.stride) * f.height > kMaxImageBytes)
        return false;
    std::size_t pos = size;
    if (compression == BI_BITFIELDS) {
        if (bitCount != 16 && bitCount != 32)
            return false;
        // A 40-byte header is followed by the masks; bigger ones hold them.
        if (size < 52)
            pos = 52;
        if (available < 52)
            return false;
        for (int i = 0; i < 3; ++i)
            f.masks[i] = le32(info + 40 + 4 * i);
        // The conversions rely on what follows: each mask is one run of bits, no two overlap, and
        // 16-bit formats use only the low 16 bits.
        for (uint32_t m : f.masks)
            if (!contiguous(m))
                return false;
        if ((f.masks[0] & f.masks[1]) || (f.masks[0] & f.masks[2]) || (f.masks[1] & f.masks[2]))
            return false;
        if (bitCount == 16 && ((f.masks[0] | f.masks[1] | f.masks[2]) >> 16))
            return false;
    } else if (compression == BI_RGB) {
        if (bitCount == 16)
            f.masks[0] = 0x7C00, f.masks[1] = 0x03E0, f.masks[2] = 0x001F;
        else if (bitCount == 32)
            f.masks[0] = 0xFF0000, f.masks[1] = 0xFF00, f.masks[2] = 0xFF;
    } else {
        return false;  // RLE and the embedded forms are not drawn
    }
    f.colours.clear();
    std::size_t tableEntries = 0;
    if (bitCount <= 8) {
        const uint32_t full = 1u << bitCount;
        // Zero stands for a full table, 16 entries at 4 bits. A smaller count gives a short table,
        // and decodeDibRow reads indices beyond it as black.
        tableEntries = clrUsed == 0 ? full : std::min(clrUsed, full);
        if (clrUsed > full && clrUsed > 256)
            return false;
    } else {
        // A table of the colours the picture uses may come before the bits.
        if (clrUsed > 256)
            return false;
        tableEntries = clrUsed;
    }
    // The sum can't overflow: pos is at most kMaxHeaderSize and the table has no more than 256
    // entries.
    if (pos + tableEntries * 4 > available)
        return false;
    if (bitCount <= 8) {
        f.colours.resize(tableEntries);
        // An entry is stored blue first, so the little-endian read already gives 0x00RRGGBB once
        // the fourth byte is cut off.
        for (std::size_t i = 0; i < tableEntries; ++i)
            f.colours[i] = le32(info + pos + 4 * i) & 0xFFFFFF;
    }
    // Counts the table for deeper formats too, where its colours are not kept but the pixels still
    // start after it.
    f.headerSize = pos + tableEntries * 4;
    return true;
}

// Writes count pixels from column x0 on to the start of dst. The caller makes sure that the
// columns lie within the stored row.
void decodeDibRow(const DibFormat& f, const uint8_t* src, uint32_t* dst, int32_t x0, int32_t count)
{
    const std::size_t n = f.colours.size();
    // Pixels may name an entry that a short table lacks; they come out black instead of reading
    // past its end.
    auto lookup = [&](uint32_t index) { return index < n ? f.colours[index] : 0u; };
    switch (f.bitCount) {
    case 1:
        for (int32_t i = 0; i < count; ++i) {
            const int32_t x = x0 + i;
            // The leftmost pixel is the top bit of its byte: x = 3 is bit 4 of byte 0.
            dst[i] = lookup(src[x >> 3] >> (7 - (x & 7)) & 1);
        }
        return;
    case 4:
        for (int32_t i = 0; i < count; ++i) {
            const int32_t x = x0 + i;
            // An even column sits in the high half of its byte, an odd one in the low half.
            dst[i] = lookup(x & 1 ? src[x >> 1] & 0xF : src[x >> 1] >> 4);
        }
        return;
    case 8:
        for (int32_t i = 0; i < count; ++i)
            dst[i] = lookup(src[x0 + i]);
        return;
    case 24:
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* p = src + 3 * std::size_t(x0 + i);
            dst[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        }
        return;
    case 32:
        if (standardMasks32(f)) {
            // Copies the fourth byte of each pixel as well, while the masked path below leaves it
            // 0.
            std::memcpy(dst, src + 4 * std::size_t(x0), 4 * std::size_t(count));
            return;
        }
        break;
    default:
        break;
    }
    // Shifts and widths are worked out once for the row, not for each pixel.
    const Channel ch[3] = {{lowBit(f.masks[0]), bitWidth(f.masks[0])},
                           {lowBit(f.masks[1]), bitWidth(f.masks[1])},
                           {lowBit(f.masks[2]), bitWidth(f.masks[2])}};
    for (int32_t i = 0; i < count; ++i) {
        const std::size_t x = std::size_t(x0 + i);
        const uint32_t v = f.bitCount == 16 ? le16(src + 2 * x) : le32(src + 4 * x);
        const uint32_t r = widen((v & f.masks[0]) >> ch[0].shift, ch[0].bits);
        const uint32_t g = widen((v & f.masks[1]) >> ch[1].shift, ch[1].bits);
        const uint32_t b = widen((v & f.masks[2]) >> ch[2].shift, ch[2].bits);
        dst[i] = r << 16 | g << 8 | b;
    }
}

// Writes a row from column 0. For formats with a colour table dst must have room for the full
// stride, because the padding is cleared with it.
void encodeDibRow(const DibFormat& f, const uint32_t* src, uint8_t* dst, int32_t count)
{
    switch (f.bitCount) {
    case 1: case 4: case 8: {
        // Remembers the last colour, so a run of equal pixels searches the table once. The start
        // value can't match, as rgb has only 24 bits.
        uint32_t lastColour = 0xFFFFFFFF, lastIndex = 0;
        // Pixels of 1 and 4 bits are OR-ed into their bytes, so old bits must be gone first.
        std::memset(dst, 0, f.stride);
        for (int32_t x = 0; x < count; ++x) {
            const uint32_t rgb = src[x] & 0xFFFFFF;
            if (rgb != lastColour)
                lastColour = rgb, lastIndex = nearestIndex(f.colours, rgb);
            if (f.bitCount == 8)
                dst[x] = uint8_t(lastIndex);
            else if (f.bitCount == 4)
                dst[x >> 1] |= uint8_t(x & 1 ? lastIndex : lastIndex << 4);
            else
                dst[x >> 3] |= uint8_t(lastIndex << (7 - (x & 7)));
        }
        return;
    }
    case 24:
        for (int32_t x = 0; x < count; ++x) {
            uint8_t* p = dst + 3 * std::size_t(x);
            p[0] = uint8_t(src[x]);
            p[1] = uint8_t(src[x] >> 8);
            p[2] = uint8_t(src[x] >> 16);
        }
        return;
    case 32:
        if (standardMasks32(f)) {
            std::memcpy(dst, src, 4 * std::size_t(count));
            return;
        }
        break;
    default:
        break;
    }
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t c = src[x];
        uint32_t v = 0;
        const uint32_t channels[3] = {c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF};
        // Each channel is cut to the width of its mask and moved into place: red 255 in 5-5-5
        // becomes 31, then 31 << 10 = 0x7C00. Bits outside the masks stay 0.
        for (int i = 0; i < 3; ++i)
            v |= (narrow(channels[i], bitWidth(f.masks[i])) << lowBit(f.masks[i])) & f.masks[i];
        uint8_t* p = dst + std::size_t(x) * (f.bitCount / 8);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        if (f.bitCount == 32) {
            p[2] = uint8_t(v >> 16);
            p[3] = uint8_t(v >> 24);
        }
    }
}

// Gives the 40-byte header alone; masks and colour table are not part of it. A negative height
// marks rows stored top-down.
BITMAPINFOHEADER headerOf(const DibFormat& f)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = f.width;
    h.biHeight = f.topDown ? -f.height : f.height;
    h.biPlanes = 1;
    h.biBitCount = WORD(f.bitCount);
    h.biCompression = f.compression;
    h.biSizeImage = DWORD(f.imageSize());
    h.biClrUsed = DWORD(f.colours.size());
    return h;
}

// Decodes the DIB bits into the 32-bit surface. storedRow finds where upright row y lies in
// memory, so the surface is top-down whatever the DIB's order.
void Bitmap::pull()
{
    if (!shadowed())
        return;
    for (int32_t y = 0; y < height; ++y)
        decodeDibRow(format, dibBits + std::size_t(format.storedRow(y)) * format.stride, surface.row(y), 0, width);
}

// Encodes the surface back over the DIB bits. It needs a pull before the drawing: from an outdated
// surface it would overwrite what the program wrote into the bits itself.
void Bitmap::push()
{
    if (!shadowed())
        return;
    for (int32_t y = 0; y < height; ++y)
        encodeDibRow(format, surface.row(y), dibBits + std::size_t(format.storedRow(y)) * format.stride, width);
}

namespace {

// A 32-bit surface of its own, top-down, zero-filled.
bool allocateSurface(Bitmap& b, int32_t width, int32_t height)
{
    // The limit is tested before the multiplication in size_t, so the byte count passed to
    // allocate stays within a gigabyte.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels)
        return false;
    if (!b.pixels.allocate(std::size_t(width) * std::size_t(height) * 4))
        return false;
    b.width = width;
    b.height = height;
    b.surface = SurfaceView{b.pixels.data(), std::ptrdiff_t(width) * 4, width, height};
    return true;
}

bool validDCOrNone(HDC hdc)
{
    return hdc == 0 || findDC(hdc) != nullptr;
}

// Draws a whole DIB upright into a surface of its size.
void decodeInto(const DibFormat& f, const uint8_t* bits, const SurfaceView& s)
{
    // Stops at the smaller of both sizes, as the DIB and the surface may be described by different
    // headers; surface pixels beyond the DIB are not touched.
    for (int32_t y = 0; y < f.height && y < s.height; ++y)
        decodeDibRow(f, bits + std::size_t(f.storedRow(y)) * f.stride, s.row(y), 0, std::min(f.width, s.width));
}

// Makes a bitmap whose bits the program can write through a pointer. At 32 bits surface and bits
// are one block; other depths get a block of their own plus a 32-bit surface that pull and push
// keep in step.
HBITMAP makeDibSection(const DibFormat& f, void** bits)
{
    auto b = std::make_unique<Bitmap>();
    b->dibSection = true;
    b->format = f;
    b->bitCount = f.bitCount;
    b->width = f.width;
    b->height = f.height;
    if (f.bitCount == 32 && f.stride == std::size_t(f.width) * 4) {
        if (!b->pixels.allocate(f.imageSize()))
            return 0;
        b->dibBits = b->pixels.data();
        const std::ptrdiff_t stride = std::ptrdiff_t(f.stride);
        // A bottom-up DIB is viewed upright by starting at its last stored row and stepping
        // backwards: with 3 rows of 40 bytes, row 0 is at byte 80 and row 1 at byte 40.
        b->surface = f.topDown ? SurfaceView{b->dibBits, stride, f.width, f.height}
                               : SurfaceView{b->dibBits + (f.height - 1) * stride, -stride, f.width, f.height};
    } else {
        if (!b->dibBlock.allocate(f.imageSize()) || !allocateSurface(*b, f.width, f.height))
            return 0;
        b->dibBits = b->dibBlock.data();
        // Puts the surface in step with the new bits at once; zero bits are not black where the
        // first table colour is another one.
        b->pull();
    }
    // Taken before the move, after which b no longer points to the bitmap.
    void* start = b->dibBits;
    const HBITMAP handle = Table::instance().add(std::move(b), Kind::Bitmap);
    if (handle && bits)
        *bits = start;
    return handle;
}

}  // namespace

}  // namespace plat::gdi

using namespace plat::gdi;

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared ahead of the checks, so a failed call leaves null and no stale pointer.
    if (bits)
        *bits = nullptr;
    auto guard = lock();
    DibFormat f;
    // The interface gives no length for info, so it is read as unlimited and only the header's own
    // fields bound the reading. Shared sections are refused.
    if (!validDCOrNone(hdc) || usage != DIB_RGB_COLORS || section != 0 ||
        !readDibFormat(reinterpret_cast<const uint8_t*>(info), std::numeric_limits<std::size_t>::max(), f))
        return 0;
    return makeDibSection(f, bits);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    if (planes != 1 || (bitCount != 1 && bitCount != 32))
        return 0;
    auto guard = lock();
    auto b = std::make_unique<Bitmap>();
    b->bitCount = int(bitCount);
    if (!allocateSurface(*b, width, height))
        return 0;
    if (bits) {
        const uint8_t* src = static_cast<const uint8_t*>(bits);
        if (bitCount == 32) {
            std::memcpy(b->pixels.data(), src, std::size_t(width) * std::size_t(height) * 4);
        } else {
            // Rows padded to 16 bits; a set bit is white.
            const std::size_t rowBytes = std::size_t((width + 15) / 16) * 2;
            // One-bit rows take whole 16-bit words: 17 pixels use 4 bytes. Each bit becomes a full
            // surface pixel, so monochrome bitmaps draw like the others.
            for (int32_t y = 0; y < height; ++y) {
                uint32_t* row = b->surface.row(y);
                const uint8_t* s = src + std::size_t(y) * rowBytes;
                for (int32_t x = 0; x < width; ++x)
                    row[x] = (s[x >> 3] >> (7 - (x & 7)) & 1) ? 0x00FFFFFF : 0;
            }
        }
    }
    return Table::instance().add(std::move(b), Kind::Bitmap);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (hdc && !dc)
        return 0;
    if (dc && dc->printer) {
        // A printer's bitmaps are DIBs, so that bands can be filled in place.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        // Called with the lock held, and it locks again itself, so the lock has to allow the same
        // thread in twice. CreateBitmap below relies on this too.
        return CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &bits, 0, 0);
    }
    const Bitmap* target = dc ? targetOf(*dc) : nullptr;
    // Follows the bitmap the DC draws on at the moment: a memory DC with a monochrome one selected
    // gives a monochrome bitmap. Without a DC it is 32-bit.
    const UINT bitCount = target && target->monochrome() ? 1 : 32;
    return CreateBitmap(width, height, 1, bitCount, nullptr);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage)
{
    auto guard = lock();
    if (!header || !validDCOrNone(hdc))
        return 0;
    const int32_t width = header->biWidth;
    const int32_t height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    DibFormat f;
    // bits and info count only with CBM_INIT; without it they are not looked at and the bitmap
    // stays zero-filled. The size comes from header, the pixel format from info.
    if ((init & CBM_INIT) &&
        (!bits || usage != DIB_RGB_COLORS ||
         !readDibFormat(reinterpret_cast<const uint8_t*>(info), std::numeric_limits<std::size_t>::max(), f)))
        return 0;
    auto b = std::make_unique<Bitmap>();
    if (!allocateSurface(*b, width, height))
        return 0;
    if (init & CBM_INIT)
        decodeInto(f, static_cast<const uint8_t*>(bits), b->surface);
    return Table::instance().add(std::move(b), Kind::Bitmap);
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    auto guard = lock();
    Bitmap* b = findBitmap(bitmap);
    if (!findDC(hdc) || !b || !info || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < 40)
        return 0;
    // Without a buffer this only answers questions. A bit count of 0 asks for the bitmap's own
    // format; otherwise the caller's format is kept and just its image size computed, for example
    // 32 * 5 = 160 bytes for 10 x 5 at 24 bits.
    if (!bits) {
        if (h.biBitCount == 0) {
            h.biWidth = b->width;
            h.biHeight = b->height;
            h.biPlanes = 1;
            h.biBitCount = WORD(b->bitCount);
            h.biCompression = BI_RGB;
        }
        h.biSizeImage = DWORD(((int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4) *
                              (h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight));
        return 1;
    }
    // Depths of 4 and 8 bits are refused, as no colour table is made for them here.
    if (h.biBitCount != 1 && h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32)
        return 0;
    if (h.biBitCount == 1) {
        // The table is written, not read: black, then white.
        h.biClrUsed = 2;
        info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
        // The caller's info needs room for two colours; the structure itself declares fewer, so
        // the second is reached by pointer.
        RGBQUAD* second = info->bmiColors + 1;
        *second = RGBQUAD{255, 255, 255, 0};
    }
    DibFormat f;
    if (!readDibFormat(reinterpret_cast<const uint8_t*>(info), std::numeric_limits<std::size_t>::max(), f) ||
        f.width != b->width || f.height != b->height)
        return 0;
    // Fetches what the program has written into a DIB section's bits since the last drawing.
    b->pull();
    uint8_t* out = static_cast<uint8_t*>(bits);
    int copied = 0;
    for (int64_t s = start; s < int64_t(start) + lines && s < f.height; ++s, ++copied) {
        const int32_t y = f.storedRow(int32_t(s));
        encodeDibRow(f, b->surface.row(y), out + std::size_t(s - start) * f.stride, f.width);
    }
    return copied;
}

namespace plat {

// Checks a DIB whose pixels directly follow its header and table. The result points into data and
// copies nothing, so data must outlive it.
bool readPackedDib(const void* data, std::size_t size, PackedDib& dib, std::string* reason)
{
    auto refuse = [reason](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < 40)
        return refuse("DIB: shorter than its 40-byte header");
    DibFormat f;
    if (!readDibFormat(bytes, size, f)) {
        // Reading this field again is within bounds, since at least 40 bytes were checked above.
        const uint32_t compression = le32(bytes + 16);
        if (compression == BI_RLE8 || compression == BI_RLE4)
            return refuse("DIB: run-length compressed bitmaps are not drawn");
        return refuse("DIB: header, masks or colour table out of range");
    }
    // Subtracting can't go below zero, as readDibFormat has made sure that header and table fit in
    // size.
    if (f.imageSize() > size - f.headerSize)
        return refuse("DIB: fewer pixel bytes than the header says");
    dib.info = reinterpret_cast<const BITMAPINFO*>(bytes);
    dib.bits = bytes + f.headerSize;
    dib.width = f.width;
    dib.height = f.height;
    dib.topDown = f.topDown;
    dib.bitCount = f.bitCount;
    return true;
}

bool packBitmap(HBITMAP bitmap, std::vector<uint8_t>& packed)
{
    auto guard = lock();
    Bitmap* b = findBitmap(bitmap);
    if (!b)
        return false;
    b->pull();
    const std::size_t rowBytes = std::size_t(b->width) * 4;
    try {
        // Zero-filling also sets the header fields not written below: no compression and no colour
        // table.
        packed.assign(40 + rowBytes * std::size_t(b->height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint8_t* p = packed.data();
    auto put32 = [](uint8_t* q, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            q[i] = uint8_t(v >> (8 * i));
    };
    put32(p, 40);
    put32(p + 4, uint32_t(b->width));
    // A positive height announces bottom-up rows, which the copying loop below has to match.
    put32(p + 8, uint32_t(b->height));
    p[12] = 1;
    p[14] = 32;
    put32(p + 20, uint32_t(rowBytes * std::size_t(b->height)));
    // The top row goes last: with 3 rows, row 0 lands in stored place 2.
    for (int32_t y = 0; y < b->height; ++y)
        std::memcpy(p + 40 + std::size_t(b->height - 1 - y) * rowBytes, b->surface.row(y), rowBytes);
    return true;
}

// Converts a packed DIB of any readable depth into a 32-bit section. The pixels are copied, so
// data may be freed afterwards.
HBITMAP dibSectionFromPacked(const void* data, std::size_t size)
{
    PackedDib dib;
    if (!readPackedDib(data, size, dib))
        return 0;
    auto guard = lock();
    DibFormat source;
    // The same bytes have just passed this check. They are read again for the masks and colour
    // table, which PackedDib does not carry.
    readDibFormat(static_cast<const uint8_t*>(data), size, source);
    DibFormat f;
    f.width = source.width;
    f.height = source.height;
    f.bitCount = 32;
    f.masks[0] = 0xFF0000, f.masks[1] = 0xFF00, f.masks[2] = 0xFF;
    f.stride = std::size_t(f.width) * 4;
    f.headerSize = 40;
    const HBITMAP handle = makeDibSection(f, nullptr);
    // Finds nothing when the section could not be made, and the 0 handle is then returned as it
    // is.
    if (Bitmap* b = findBitmap(handle))
        decodeInto(source, dib.bits, b->surface);
    return handle;
}

HBITMAP dibSectionFromBmpFile(const void* data, std::size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    constexpr std::size_t kFileHeader = 14;
    if (!bytes || size < kFileHeader || bytes[0] != 'B' || bytes[1] != 'M')
        return 0;
    const uint32_t offBits = uint32_t(bytes[10]) | uint32_t(bytes[11]) << 8 | uint32_t(bytes[12]) << 16 |
                             uint32_t(bytes[13]) << 24;
    const uint8_t* packed = bytes + kFileHeader;
    const std::size_t packedSize = size - kFileHeader;
    PackedDib dib;
    if (!readPackedDib(packed, packedSize, dib))
        return 0;
    // Where the pixels follow the header and colour table, the packed DIB
    // is there as it stands; a file may put them further on.
    const std::size_t tableEnd = kFileHeader + std::size_t(dib.bits - packed);
    if (offBits == 0 || offBits == tableEnd)
        return dibSectionFromPacked(packed, packedSize);
    // Pixels can't begin inside the header or table, nor at or after the end of the file.
    if (offBits < tableEnd || offBits >= size)
        return 0;
    // Closes the gap between table and pixels: with the table ending at 54 and pixels at 138, 84
    // bytes are left out. The call below checks the joined block again, so too few pixel bytes
    // after the offset give 0.
    std::vector<uint8_t> joined(packed, dib.bits);
    joined.insert(joined.end(), bytes + offBits, bytes + size);
    return dibSectionFromPacked(joined.data(), joined.size());
}

}  // namespace plat
