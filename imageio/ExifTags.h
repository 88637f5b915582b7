#pragma once
// ExifTags: the EXIF metadata of one JPEG file. The entries of the main image
// and of the embedded thumbnail, each as tag number, display name and value
// text (ExifTagNames.cpp makes the texts), and the raw Exif APP1 block that the
// JPEG writers put back when the picture is saved as JPEG again.
//
// The raw block, as it is kept in memory and written back:
//   0   2    L, big-endian: the APP1 length field, counting itself and all
//            that follows; L is the size of the whole block (at most 65535)
//   2   6    "Exif", 0, 0
//   8   L-8  TIFF data: "II" (Intel) or "MM" (Motorola), 42, the 32-bit offset
//            of IFD0, then the directories and their data
// Offsets inside the TIFF data ("TIFF offsets") count from block offset 8; a
// TIFF offset t lies at stream position app1Position + 10 + t of the parsed file.
// A directory: u16 entry count n, n entries of 12 bytes (u16 tag, u16 type,
// u32 count, 4-byte value field), u32 TIFF offset of the next directory (0
// ends the chain), all in the byte order of the TIFF header.
//
// Every read of the block is bounded by it: a value that lies (partly) outside
// the TIFF data reads as 0, in 64-bit arithmetic so offsets near 2^32 cannot
// wrap back inside.

#include "PictureInterfaces.h"
#include <cstdint>

#include "GContainers.h"
#include "GString.h"

class GStream;

// TIFF field types as stored in an entry.
enum ExifType : uint16_t {
    ExifByte = 1,
    ExifAscii = 2,
    ExifShort = 3,
    ExifLong = 4,
    ExifRational = 5,
    ExifSByte = 6,
    ExifUndefined = 7,
    ExifSShort = 8,
    ExifSLong = 9,
    ExifSRational = 10,
    ExifFloat = 11,
    ExifDouble = 12,
};

// One entry of the maps.
class ExifTag {
public:
    ExifTag(uint16_t tagId, const GString& tagName, const GString& tagValue)
        : id(tagId), name(tagName), value(tagValue) {}

    uint16_t id;
    GString name;
    GString value;
};

// Tag number to entry, ascending, at most one entry per number. The map does
// not own its entries: the ExifTags that holds it deletes them.
class ExifTagMap : public GMap<unsigned short, ExifTag*> {
public:
    virtual ~ExifTagMap() = default;
};

// One directory entry as the entry reader found it.
struct ExifEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    // The 4-byte value field as a number in the file's byte order: the value
    // itself, or the TIFF offset of the data when they do not fit in 4 bytes.
    uint32_t value = 0;
    // TIFF offset of the value field (entry + 8), for elements stored in it.
    uint32_t fieldOffset = 0;
};

class ExifTags : public PictureExifData {
public:
    ExifTags() = default;
    ExifTags(const ExifTags&) = delete;
    ExifTags& operator=(const ExifTags&) = delete;
    // Frees the raw block and every entry of both maps.
    ~ExifTags();

    // Reads the Exif APP1 block and its entries from a JPEG stream whose first
    // byte is at position 0. True when an Exif block was read; false when none
    // was found in the first 32 bytes or it could not be read (the maps then
    // stay empty). The stream is left at position 0 in every case.
    bool parse(GStream& stream);

    // Sets the value text of the main map's entry id (its name stays), or
    // adds a new entry with that name and text.
    void setTag(uint16_t id, const GString& name, const GString& value);
    bool isEmpty() const { return mainTags.empty() && thumbnailTags.empty(); }
    // Stream position of the embedded thumbnail: the number at the start of
    // the text of thumbnail tag 513 ("JpegIFOffset") plus app1Position + 10;
    // 0 without that tag.
    int32_t thumbnailPosition() const;

    // The typed readers over the TIFF data, in the file's byte order.
    uint16_t read16(uint64_t tiffOffset) const;
    uint32_t read32(uint64_t tiffOffset) const;
    // Element k of a BYTE/UNDEFINED and of a SHORT value, unsigned.
    uint8_t byteAt(const ExifEntry& entry, uint32_t k) const;
    uint16_t shortAt(const ExifEntry& entry, uint32_t k) const;
    // The first element of a LONG or SLONG value.
    uint32_t longAt(const ExifEntry& entry) const;
    int32_t slongAt(const ExifEntry& entry) const;
    // Element k of a RATIONAL or SRATIONAL value: always at value + 8k.
    void rationalAt(const ExifEntry& entry, uint32_t k, uint32_t& numerator, uint32_t& denominator) const;
    void srationalAt(const ExifEntry& entry, uint32_t k, int32_t& numerator, int32_t& denominator) const;
    // The text of an ASCII or UNDEFINED value: "Unknown" for a count below 5
    // (texts inside the value field are not read); the text at the value
    // offset when its first zero byte is its last byte (count - 1
    // characters); else the empty text.
    GString textOf(const ExifEntry& entry) const;

    // The entries of IFD0, the Exif and interoperability directories and any
    // directory after the second of the chain.
    ExifTagMap mainTags;
    // The entries of IFD1, the thumbnail's directory.
    ExifTagMap thumbnailTags;
    // The map the entry reader fills; only meaningful while parsing.
    ExifTagMap* currentMap = &mainTags;
    // The block (format above), allocated with new[]; null until a parse has
    // read one. Whoever replaces it frees the old one with delete[].
    uint8_t* rawBlock = nullptr;
    // L as read by parse; the JPEG writer sets it again when it replaces the
    // block (the block's own length field is always the valid size).
    int32_t rawBlockLength = 0;
    // "MM" in the TIFF header; "II" and the default are false.
    bool bigEndian = false;
    // Stream position of the 0xFF of the APP1 marker that was read.
    int32_t app1Position = 0;
    // TIFF offsets of the Exif and interoperability directories; 0 when none
    // was announced.
    uint32_t exifDirOffset = 0;
    uint32_t interopDirOffset = 0;

private:
    // Size of the TIFF data: rawBlockLength - 8 while the block is there.
    uint64_t tiffSize() const;
    // Whether n bytes from TIFF offset t lie inside the TIFF data.
    bool inside(uint64_t t, uint64_t n) const { return t + n <= tiffSize(); }
    // TIFF offset of element k of size s of an entry.
    static uint64_t elementOffset(const ExifEntry& entry, uint32_t size, uint32_t k);

    // Reads the directory at TIFF offset o into currentMap. False when its
    // count is above 512, which ends the whole parse.
    bool readDirectory(uint32_t o);
    void readEntry(uint64_t p);
};
