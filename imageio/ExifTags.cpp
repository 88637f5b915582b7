#include "ExifTags.h"

#include <cstring>
#include <new>

#include "ExifTagNames.h"
#include "GByteOrder.h"
#include "GStream.h"

namespace {

// A directory with more entries than this ends the parse.
constexpr uint32_t kMaxDirectoryEntries = 512;
// An entry with a larger count is skipped.
constexpr uint32_t kMaxEntryCount = 4000;
// The block holds "Exif\0\0" behind its length field and the 8-byte TIFF header.
constexpr uint32_t kMinBlockLength = 16;
// The start of image and the APP1 marker are looked for in this many bytes.
constexpr int kSearchSize = 32;

// TIFF tags of the directory pointers that the reader follows itself.
constexpr uint16_t kTagExifDirectory = 34665;
constexpr uint16_t kTagInteropDirectory = 40965;
constexpr uint16_t kTagThumbnailOffset = 513;

// The element size of the bound test: 8 for every type it does not know, so
// SBYTE, SSHORT and FLOAT data are tested more strictly than they are read.
uint32_t boundTestSize(uint16_t type)
{
    switch (type) {
    case ExifByte:
    case ExifAscii:
    case ExifUndefined:
        return 1;
    case ExifShort:
        return 2;
    case ExifLong:
    case ExifSLong:
        return 4;
    default:
        return 8;
    }
}

// The position of the APP1 marker (0xFF 0xE1) behind the first start of image
// in the first 32 bytes, byte by byte rather than segment by segment; -1 when
// there is none.
int findApp1(const uint8_t* head)
{
    for (int i = 0; i + 1 < kSearchSize; ++i) {
        if (head[i] != 0xFF || head[i + 1] != 0xD8)
            continue;
        for (int j = i + 2; j + 1 < kSearchSize; ++j)
            if (head[j] == 0xFF && head[j + 1] == 0xE1)
                return j;
        return -1;
    }
    return -1;
}

}  // namespace

ExifTags::~ExifTags()
{
    delete[] rawBlock;
    for (auto& entry : mainTags)
        delete entry.second;
    for (auto& entry : thumbnailTags)
        delete entry.second;
}

bool ExifTags::parse(GStream& stream)
{
    // The caller reads the image from the start once the tags are read.
    struct Rewind {
        GStream& stream;
        ~Rewind() { stream.seek(0, GStream::OriginBegin); }
    } rewind{stream};

    uint8_t head[kSearchSize];
    if (!stream.seek(0, GStream::OriginBegin) || stream.read(head, kSearchSize) != kSearchSize)
        return false;
    // Without a marker the header test is made at the start of the stream.
    const int app1 = findApp1(head);
    app1Position = app1 < 0 ? 0 : app1;
    const int32_t headerPosition = app1 < 0 ? 0 : app1 - 2;

    // 2 bytes before the marker, the marker, the length field, "Exif\0\0".
    uint8_t header[12];
    if (!stream.seek(headerPosition, GStream::OriginBegin) || stream.read(header, 12) != 12)
        return false;
    if (header[2] != 0xFF || header[3] != 0xE1 || std::memcmp(header + 6, "Exif\0\0", 6) != 0)
        return false;
    const uint32_t length = gbytes::getBE16(header + 4);
    if (length < kMinBlockLength)
        return false;

    delete[] rawBlock;
    rawBlock = new (std::nothrow) uint8_t[length];
    if (!rawBlock)
        return false;
    rawBlockLength = static_cast<int32_t>(length);
    if (!stream.seek(headerPosition + 4, GStream::OriginBegin) ||
        stream.read(rawBlock, static_cast<int>(length)) != static_cast<int>(length)) {
        delete[] rawBlock;
        rawBlock = nullptr;
        rawBlockLength = 0;
        return false;
    }

    if (rawBlock[8] == 'I' && rawBlock[9] == 'I')
        bigEndian = false;
    else if (rawBlock[8] == 'M' && rawBlock[9] == 'M')
        bigEndian = true;
    exifDirOffset = 0;
    interopDirOffset = 0;

    // The chain: IFD0, then IFD1 (the thumbnail's), then any further ones,
    // which belong to the main map again. It ends at offset 0, at a directory
    // already read, and (since reads outside the data give 0) at an offset
    // outside the TIFF data.
    GSet<uint32_t> visited;
    uint32_t o = read32(4);
    for (int k = 0; o != 0 && visited.insert(o).second; ++k) {
        currentMap = k == 1 ? &thumbnailTags : &mainTags;
        if (!readDirectory(o))
            return true;
        o = read32(uint64_t(o) + 2 + 12 * uint64_t(read16(o)));
    }

    currentMap = &mainTags;
    if (exifDirOffset != 0 && !readDirectory(exifDirOffset))
        return true;
    // A count above the limit skips only this directory.
    if (interopDirOffset != 0)
        readDirectory(interopDirOffset);
    return true;
}

bool ExifTags::readDirectory(uint32_t o)
{
    const uint32_t n = read16(o);
    if (n > kMaxDirectoryEntries)
        return false;
    for (uint32_t e = 0; e < n; ++e)
        readEntry(uint64_t(o) + 2 + 12 * uint64_t(e));
    return true;
}

void ExifTags::readEntry(uint64_t p)
{
    if (!inside(p, 12))
        return;
    ExifEntry entry;
    entry.tag = read16(p);
    entry.type = read16(p + 2);
    entry.count = read32(p + 4);
    entry.value = read32(p + 8);
    entry.fieldOffset = static_cast<uint32_t>(p + 8);
    if (entry.count > kMaxEntryCount)
        return;
    const uint64_t dataSize = uint64_t(entry.count) * boundTestSize(entry.type);
    if (entry.count != 0 && dataSize > 4 && !inside(entry.value, dataSize))
        return;

    if (entry.type == ExifLong && entry.count == 1) {
        if (entry.tag == kTagExifDirectory) {
            exifDirOffset = entry.value;
            return;
        }
        if (entry.tag == kTagInteropDirectory) {
            interopDirOffset = entry.value;
            return;
        }
    }
    // The first entry of a number stays; looking first saves describing a
    // duplicate that would be dropped anyway.
    if (currentMap->contains(entry.tag))
        return;
    GString name;
    GString value;
    if (!describeExifEntry(*this, entry, name, value))
        return;
    (*currentMap)[entry.tag] = new ExifTag(entry.tag, name, value);
}

void ExifTags::setTag(uint16_t id, const GString& name, const GString& value)
{
    auto it = mainTags.find(id);
    if (it != mainTags.end())
        it->second->value = value;
    else
        mainTags[id] = new ExifTag(id, name, value);
}

int32_t ExifTags::thumbnailPosition() const
{
    auto it = thumbnailTags.find(kTagThumbnailOffset);
    if (it == thumbnailTags.end())
        return 0;
    // As atol reads it: blanks, a sign, the leading digits; no number gives 0.
    // Beyond the 32-bit range it stops at the largest position, which no
    // stream reaches.
    const GString& text = it->second->value;
    int i = 0;
    while (i < text.length() && (text.at(i) == ' ' || (text.at(i) >= '\t' && text.at(i) <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.length() && (text.at(i) == '+' || text.at(i) == '-'))
        negative = text.at(i++) == '-';
    int64_t number = 0;
    for (; i < text.length() && text.at(i) >= '0' && text.at(i) <= '9'; ++i)
        if (number <= INT32_MAX)
            number = number * 10 + (text.at(i) - '0');
    if (negative)
        number = -number;
    const int64_t position = number + app1Position + 10;
    if (position > INT32_MAX)
        return INT32_MAX;
    if (position < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(position);
}

uint64_t ExifTags::tiffSize() const
{
    return rawBlock && rawBlockLength > 8 ? uint64_t(rawBlockLength) - 8 : 0;
}

uint16_t ExifTags::read16(uint64_t t) const
{
    if (!inside(t, 2))
        return 0;
    const uint8_t* p = rawBlock + 8 + t;
    return bigEndian ? gbytes::getBE16(p) : gbytes::getLE16(p);
}

uint32_t ExifTags::read32(uint64_t t) const
{
    if (!inside(t, 4))
        return 0;
    const uint8_t* p = rawBlock + 8 + t;
    return bigEndian ? gbytes::getBE32(p) : gbytes::getLE32(p);
}

uint64_t ExifTags::elementOffset(const ExifEntry& entry, uint32_t size, uint32_t k)
{
    const uint64_t base = uint64_t(entry.count) * size <= 4 ? entry.fieldOffset : entry.value;
    return base + uint64_t(k) * size;
}

uint8_t ExifTags::byteAt(const ExifEntry& entry, uint32_t k) const
{
    const uint64_t t = elementOffset(entry, 1, k);
    return inside(t, 1) ? rawBlock[8 + t] : 0;
}

uint16_t ExifTags::shortAt(const ExifEntry& entry, uint32_t k) const
{
    return read16(elementOffset(entry, 2, k));
}

uint32_t ExifTags::longAt(const ExifEntry& entry) const
{
    return entry.count < 2 ? entry.value : read32(entry.value);
}

int32_t ExifTags::slongAt(const ExifEntry& entry) const
{
    return static_cast<int32_t>(longAt(entry));
}

void ExifTags::rationalAt(const ExifEntry& entry, uint32_t k, uint32_t& numerator, uint32_t& denominator) const
{
    const uint64_t t = uint64_t(entry.value) + 8 * uint64_t(k);
    numerator = read32(t);
    denominator = read32(t + 4);
}

void ExifTags::srationalAt(const ExifEntry& entry, uint32_t k, int32_t& numerator, int32_t& denominator) const
{
    uint32_t n = 0;
    uint32_t d = 0;
    rationalAt(entry, k, n, d);
    numerator = static_cast<int32_t>(n);
    denominator = static_cast<int32_t>(d);
}

GString ExifTags::textOf(const ExifEntry& entry) const
{
    if (entry.count < 5)
        return GString("Unknown");
    GString text;
    if (!inside(entry.value, entry.count))
        return text;
    const uint8_t* bytes = rawBlock + 8 + uint64_t(entry.value);
    const void* zero = std::memchr(bytes, 0, entry.count);
    if (zero == bytes + entry.count - 1)
        text.assign(bytes, static_cast<int>(entry.count - 1));
    return text;
}
