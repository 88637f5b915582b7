/*
 * Brings the EXIF block of a JPEG in line with a changed picture: its stored dimensions and its
 * embedded thumbnail. rewriteExifBlock drives the work. patchExifDimensions first corrects the
 * sizes in place and notes where the thumbnail's offset and length entries (513 and 514) lie, then
 * locateExifThumbnail turns those into a range of the block. The new thumbnail is either the old
 * one transformed or a fresh one sampled from the pixels, and it replaces the block's tail in a
 * new allocation. Entry positions count from the TIFF header, thumbnail positions from the start
 * of the block, kTiffStart bytes earlier.
 */
#include "ExifRewrite.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "JpegMemory.h"
#include "JpegTransform.h"

namespace {

// The block's length field has two bytes, so a longer block could not state its size.
constexpr std::size_t kMaxBlock = 0xFFFF;
// Two length bytes and the six-byte Exif signature come before the TIFF header.
constexpr std::size_t kTiffStart = 8;

uint16_t get16(const uint8_t* p, bool be)
{
    return be ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t get32(const uint8_t* p, bool be)
{
    // Each byte is widened before shifting; as an int, a byte of 0x80 or more shifted by 24 would
    // overflow.
    return be ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
              : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void put16(uint8_t* p, uint16_t v, bool be)
{
    if (be) {
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
    } else {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }
}

void put32(uint8_t* p, uint32_t v, bool be)
{
    if (be) {
        put16(p, uint16_t(v >> 16), true);
        put16(p + 2, uint16_t(v), true);
    } else {
        put16(p, uint16_t(v), false);
        put16(p + 2, uint16_t(v >> 16), false);
    }
}

// An entry rewritten as one LONG.
void putLongEntry(uint8_t* entry, uint32_t value, bool be)
{
    // An entry is 12 bytes: tag, type at 2, count at 4, value at 8. Type and count are set too,
    // because the entry may have held a SHORT, whose value fills only two of the four bytes. The
    // tag stays.
    put16(entry + 2, 4, be);
    put32(entry + 4, 1, be);
    put32(entry + 8, value, be);
}

// Nearest-neighbour sampling in 16.16 steps (64 bits, so wide pictures do
// not overflow); alpha 0, black outside the picture.
void sampleThumbnail(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* out, int32_t tw, int32_t th)
{
    // The step is rounded down, so the last sample stays inside the picture. Width 10 to 4 gives a
    // step of 2.5, and columns 0, 2, 5 and 7 are taken.
    const uint64_t stepX = (uint64_t(width) << 16) / uint64_t(tw);
    const uint64_t stepY = (uint64_t(height) << 16) / uint64_t(th);
    for (int32_t y = 0; y < th; ++y) {
        const uint64_t sy = (uint64_t(y) * stepY) >> 16;
        for (int32_t x = 0; x < tw; ++x, out += 4) {
            const uint64_t sx = (uint64_t(x) * stepX) >> 16;
            if (sx >= uint64_t(width) || sy >= uint64_t(height)) {
                std::memset(out, 0, 4);
                continue;
            }
            const uint8_t* in = pixels + (sy * uint64_t(width) + sx) * 4;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 0;
        }
    }
}

}  // namespace

void exifThumbnailSize(int32_t width, int32_t height, int32_t& tw, int32_t& th)
{
    tw = width;
    th = height;
    // A picture that fits the box keeps its size. Otherwise the side that reaches the box first is
    // set to the limit and the other follows in proportion, with the product in 64 bits so that
    // large sides do not overflow.
    if ((width > kExifThumbnailWidth || height > kExifThumbnailHeight) && height > 0 && width > 0) {
        if (float(width) / float(height) >= 4.0f / 3.0f) {
            tw = kExifThumbnailWidth;
            th = int32_t(int64_t(height) * kExifThumbnailWidth / width);
        } else {
            th = kExifThumbnailHeight;
            tw = int32_t(int64_t(width) * kExifThumbnailHeight / height);
        }
    }
    if (tw > kExifThumbnailWidth)
        tw = kExifThumbnailWidth;
    if (th > kExifThumbnailHeight)
        th = kExifThumbnailHeight;
    // A very long, narrow picture can round its short side down to 0, which would leave nothing to
    // encode and make sampleThumbnail divide by zero.
    if (tw < 1)
        tw = 1;
    if (th < 1)
        th = 1;
}

// Returns the byte order, true for big-endian, and not whether anything was patched. The caller
// must set entry513 and entry514 to 0 first: they are written only when found, and 0 means absent.
bool patchExifDimensions(uint8_t* tiff, std::size_t n, uint32_t width, uint32_t height, uint32_t& entry513,
                         uint32_t& entry514)
{
    if (!tiff || n < 12)
        return false;
    bool be;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        be = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        be = true;
    else
        return false;
    if (get16(tiff + 2, be) != 42)
        return be;
    uint32_t ifd = get32(tiff + 4, be);
    // A block has at most 65535 bytes, so a larger offset cannot be valid. The two bytes of the
    // entry count must also fit, and n >= 12 keeps n - 2 from wrapping.
    if ((ifd >> 16) != 0 || ifd > n - 2)
        return be;

    uint32_t entry34665 = 0;
    std::vector<uint32_t> visited;
    while (ifd != 0 && ifd <= n - 2) {
        // A chain that comes back to a directory already read ends there.
        for (uint32_t seen : visited)
            if (seen == ifd)
                goto walked;
        visited.push_back(ifd);
        {
            const uint32_t count = get16(tiff + ifd, be);
            if (count == 0)
                return be;
            uint64_t p = uint64_t(ifd) + 2;
            for (uint32_t i = 0; i < count; ++i, p += 12) {
                // A directory cut short ends the walk, but the entries found up to here are still
                // used.
                if (p + 12 > n)
                    goto walked;
                const uint16_t tag = get16(tiff + p, be);
                if (tag == 513)
                    entry513 = uint32_t(p);
                else if (tag == 514)
                    entry514 = uint32_t(p);
                else if (tag == 34665)
                    entry34665 = uint32_t(p);
                // The walk goes on through the chained directories until the three are known;
                // until then a later directory's entry replaces an earlier one.
                if (entry513 && entry514 && entry34665)
                    goto walked;
            }
            if (p + 4 > n)
                goto walked;
            ifd = get32(tiff + p, be);
        }
    }
walked:
    if (entry34665 == 0)
        return be;
    {
        // The entry was recorded only after its 12 bytes were checked against n, so its value can
        // be read without another check.
        const uint32_t exif = get32(tiff + entry34665 + 8, be);
        if ((exif >> 16) != 0 || exif > n - 2)
            return be;
        const uint32_t count = get16(tiff + exif, be);
        if (count < 2)
            return be;
        uint64_t p = uint64_t(exif) + 2;
        for (uint32_t i = 0; i < count && p + 12 <= n; ++i, p += 12) {
            const uint16_t tag = get16(tiff + p, be);
            // The width goes into 40962 and the height into 40963. Both are overwritten where they
            // stand, so no offset in the block moves.
            if (tag == 40962)
                putLongEntry(tiff + p, width, be);
            else if (tag == 40963)
                putLongEntry(tiff + p, height, be);
        }
    }
    return be;
}

uint32_t locateExifThumbnail(const uint8_t* block, std::size_t blockLength, uint32_t entry513, uint32_t entry514,
                             bool bigEndian, uint32_t& thumbnailLength)
{
    thumbnailLength = 0;
    if (!block || entry513 == 0 || entry514 == 0 || blockLength < kTiffStart)
        return 0;
    const uint8_t* tiff = block + kTiffStart;
    const std::size_t n = blockLength - kTiffStart;
    if (uint64_t(entry513) + 12 > n || uint64_t(entry514) + 12 > n)
        return 0;
    // The stored offset counts from the TIFF header. With offset 1000 and length 5000 the
    // thumbnail starts at block byte 1008 and must end by 6008. The sum is made in 64 bits so that
    // huge values cannot wrap past the check.
    const uint32_t offset = get32(tiff + entry513 + 8, bigEndian);
    const uint32_t length = get32(tiff + entry514 + 8, bigEndian);
    if (offset == 0 || length == 0)
        return 0;
    const uint64_t start = uint64_t(offset) + kTiffStart;
    if (start + length > blockLength)
        return 0;
    thumbnailLength = length;
    return uint32_t(start);
}

// The block must come from new[], as it is freed with delete[] on success, and pointers into it
// are then stale. A return of 0 means the block was not replaced, though its dimensions may have
// been patched in place.
uint32_t rewriteExifBlock(uint8_t** blockAddress, const uint8_t* pixels, int32_t width, int32_t height,
                          uint8_t transform, bool remake)
{
    if (!blockAddress || !*blockAddress)
        return 0;
    uint8_t* block = *blockAddress;
    // This length is big-endian whatever byte order the TIFF data uses.
    const std::size_t L = std::size_t(block[0]) << 8 | block[1];
    if (L < kTiffStart + 12)
        return 0;
    uint32_t entry513 = 0;
    uint32_t entry514 = 0;
    const bool be = patchExifDimensions(block + kTiffStart, L - kTiffStart, uint32_t(width), uint32_t(height),
                                        entry513, entry514);
    if (transform == 0 && !remake)
        return 0;
    if (transform == 0 && (!pixels || width < 1 || height < 1))
        return 0;

    uint32_t oldLength = 0;
    const uint32_t offset = locateExifThumbnail(block, L, entry513, entry514, be, oldLength);
    if (offset == 0)
        return 0;
    // Whatever follows the thumbnail would be lost with it; only padding may.
    for (std::size_t i = std::size_t(offset) + oldLength; i < L; ++i)
        if (block[i] != 0)
            return 0;

    uint8_t* thumbnail = nullptr;
    std::size_t thumbnailLength = 0;
    // A transform takes precedence over remake and needs no pixels, since it works on the embedded
    // JPEG; thumbnailLength passes the old length in and the new one out.
    if (transform != 0) {
        thumbnailLength = oldLength;
        thumbnail = transformJpegInMemory(block + offset, &thumbnailLength, transform);
    } else {
        int32_t tw = 0;
        int32_t th = 0;
        exifThumbnailSize(width, height, tw, th);
        std::vector<uint8_t> small(std::size_t(tw) * std::size_t(th) * 4);
        sampleThumbnail(pixels, width, height, small.data(), tw, th);
        JpegEncodeParams params;
        params.quality = 75;
        params.progressive = false;
        thumbnail = encodeJpegToMemory(small.data(), tw, th, params, thumbnailLength, nullptr);
    }
    if (!thumbnail)
        return 0;
    const std::size_t newLength = std::size_t(offset) + thumbnailLength;
    // A result too long for the length field takes the same way out as a failed allocation: the
    // new thumbnail is freed and the old block stays.
    auto* fresh = newLength <= kMaxBlock ? new (std::nothrow) uint8_t[newLength] : nullptr;
    if (!fresh) {
        std::free(thumbnail);
        return 0;
    }
    std::memcpy(fresh, block, offset);
    std::memcpy(fresh + offset, thumbnail, thumbnailLength);
    std::free(thumbnail);
    // With offset 1008 and a thumbnail of 6200 bytes the length is 7208, stored as 0x1C and 0x28.
    fresh[0] = uint8_t(newLength >> 8);
    fresh[1] = uint8_t(newLength);
    // Only the length entry changes, as the new thumbnail starts where the old one did.
    putLongEntry(fresh + kTiffStart + entry514, uint32_t(thumbnailLength), be);
    delete[] block;
    *blockAddress = fresh;
    return uint32_t(thumbnailLength);
}
