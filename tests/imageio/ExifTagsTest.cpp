/*
 * Builds small Exif files in memory and checks what ExifTags::parse makes of them: the name and
 * text of a value, the map a tag lands in, and how damaged blocks end. A test states its
 * directories as lists of E, Tiff::build lays them out as TIFF data in either byte order, jpeg
 * wraps those in an APP1 block, and parse runs the parser over the result. The maps are then
 * compared through describe and tagsOf. Several tests patch built data at offsets worked out by
 * hand, so they depend on build's layout: IFD0 at 8, directories back to back, value data last.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ExifTags.h"
#include "GStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One directory entry to build: the elements are written with the type's
// size (a RATIONAL takes two elements, numerator and denominator); they go
// into the value field when they fit in 4 bytes, else into the data area.
struct E {
    uint16_t tag;
    uint16_t type;
    // Written as given and never compared with elements, so a test can state a false count, such
    // as 5 for the six bytes of "Canon\0".
    uint32_t count;
    std::vector<uint32_t> elements;
};
using Dir = std::vector<E>;

// The count is separate from the text so that the two can disagree. Callers pass a std::string
// with an explicit length wherever the NUL must be part of the bytes, since a plain literal would
// stop before it.
E ascii(uint16_t tag, const std::string& text, uint32_t count)
{
    E e{tag, ExifAscii, count, {}};
    // The cast keeps a char above 127 from being sign-extended into a huge element.
    for (char c : text)
        e.elements.push_back(uint8_t(c));
    return e;
}

E undefinedBytes(uint16_t tag, const std::string& bytes)
{
    E e{tag, ExifUndefined, uint32_t(bytes.size()), {}};
    for (char c : bytes)
        e.elements.push_back(uint8_t(c));
    return e;
}

// A byte buffer that grows to fit each write, with the byte order fixed at construction. build
// uses one to lay out whole TIFF data; tests also load finished data into one through bytes() and
// overwrite single fields, which needs an object of the same byte order as the data.
class Tiff {
public:
    explicit Tiff(bool mm) : m_mm(mm) {}

    Bytes& bytes() { return m_bytes; }
    void put16(size_t at, uint32_t v)
    {
        grow(at + 2);
        // Byte i counts from the low end, and its place is mirrored for big-endian: 42 becomes 2A
        // 00 with II and 00 2A with MM.
        for (int i = 0; i < 2; ++i)
            m_bytes[at + (m_mm ? 1 - i : i)] = uint8_t(v >> (8 * i));
    }
    void put32(size_t at, uint32_t v)
    {
        grow(at + 4);
        for (int i = 0; i < 4; ++i)
            m_bytes[at + (m_mm ? 3 - i : i)] = uint8_t(v >> (8 * i));
    }
    void putElement(size_t at, uint16_t type, uint32_t v)
    {
        switch (elementSize(type)) {
        case 1:
            grow(at + 1);
            m_bytes[at] = uint8_t(v);
            break;
        case 2:
            put16(at, v);
            break;
        default:
            put32(at, v);
        }
    }
    static size_t elementSize(uint16_t type)
    {
        // Unknown types, such as the 99 in the text table, count as one byte per element.
        switch (type) {
        case ExifShort:
        case ExifSShort:
            return 2;
        case ExifLong:
        case ExifSLong:
        case ExifFloat:
        case ExifRational:
        case ExifSRational:
            return 4;  // per written element; a rational is two of them
        default:
            return 1;
        }
    }

    // The header and the directories: the chain from IFD0 at offset 8, then
    // the Exif and interoperability directories (their pointers added to IFD0
    // and to the Exif directory), then the data of the values.
    static Bytes build(bool mm, std::vector<Dir> chain, Dir exif = {}, Dir interop = {})
    {
        // The interoperability pointer is added first because it makes the Exif directory
        // non-empty, and that in turn gives IFD0 its own pointer. Both go in last with a value of
        // 0, so the test's entries keep their positions and the hand-computed offsets count one
        // entry more.
        if (!interop.empty())
            exif.push_back({40965, ExifLong, 1, {0}});
        if (!exif.empty())
            chain.at(0).push_back({34665, ExifLong, 1, {0}});
        // The order is chain, Exif, interoperability. The pointer fix-up below relies on it:
        // offsets[chain.size()] is the Exif directory and the next one the interoperability
        // directory, which never comes without an Exif directory before it.
        std::vector<Dir*> dirs;
        for (Dir& d : chain)
            dirs.push_back(&d);
        if (!exif.empty())
            dirs.push_back(&exif);
        if (!interop.empty())
            dirs.push_back(&interop);
        // All offsets are worked out before anything is written, because pointers refer forward. A
        // directory of n entries takes 2 + 12n + 4 bytes, so an IFD0 with one entry runs from 8 to
        // 26.
        std::vector<size_t> offsets;
        size_t end = 8;
        for (Dir* d : dirs) {
            offsets.push_back(end);
            end += 2 + 12 * d->size() + 4;
        }
        Tiff t(mm);
        t.m_bytes = {uint8_t(mm ? 'M' : 'I'), uint8_t(mm ? 'M' : 'I')};
        t.put16(2, 42);
        t.put32(4, 8);
        size_t data = end;
        for (size_t k = 0; k < dirs.size(); ++k) {
            const Dir& d = *dirs[k];
            size_t o = offsets[k];
            t.put16(o, uint32_t(d.size()));
            for (size_t i = 0; i < d.size(); ++i) {
                // A copy, so that putting in the real offset leaves the caller's directory alone.
                E e = d[i];
                // The pointers that build added; entries given with these
                // tags by a test keep their values.
                if (e.tag == 34665 && e.type == ExifLong && !exif.empty())
                    e.elements = {uint32_t(offsets[chain.size()])};
                if (e.tag == 40965 && e.type == ExifLong && !interop.empty())
                    e.elements = {uint32_t(offsets[chain.size() + 1])};
                const size_t p = o + 2 + 12 * i;
                t.put16(p, e.tag);
                t.put16(p + 2, e.type);
                t.put32(p + 4, e.count);
                const size_t s = elementSize(e.type);
                size_t at = p + 8;
                // The size comes from the elements, not from the count. Two SHORTs are 4 bytes and
                // stay in the value field; the 1 and 250 of a RATIONAL are 8 bytes, so the field
                // gets an offset and they go to the data area. Values there follow each other
                // without padding.
                if (e.elements.size() * s > 4) {
                    t.put32(p + 8, uint32_t(data));
                    at = data;
                    data += e.elements.size() * s;
                }
                // Fills the entry to 12 bytes even when it has no elements or a short value; the
                // unused bytes are zero.
                t.grow(p + 12);
                for (size_t j = 0; j < e.elements.size(); ++j)
                    t.putElement(at + j * s, e.type, e.elements[j]);
            }
            // Only directories of the chain link onward. With two of them, k = 0 gets offsets[1]
            // and k = 1 gets 0, as do the Exif and interoperability directories, which are reached
            // by pointer alone.
            const bool chained = k + 1 < chain.size();
            t.put32(o + 2 + 12 * d.size(), chained ? uint32_t(offsets[k + 1]) : 0);
        }
        t.grow(data);
        return t.m_bytes;
    }

private:
    void grow(size_t n)
    {
        // Never shrinks, and new bytes are zero, so fields may be written in any order and gaps
        // read as 0.
        if (m_bytes.size() < n)
            m_bytes.resize(n);
    }

    bool m_mm;
    Bytes m_bytes;
};

// A JPEG: start of image, an optional APP0 with the given length field, the
// Exif APP1 around the TIFF data, end of image, padded to 32 bytes.
Bytes jpeg(const Bytes& tiff, int app0Length = -1)
{
    Bytes out = {0xFF, 0xD8};
    // A segment's length counts its own two bytes, so 2 is the smallest one possible; anything
    // lower, like the default -1, means no APP0.
    if (app0Length >= 2) {
        out.insert(out.end(), {0xFF, 0xE0, uint8_t(app0Length >> 8), uint8_t(app0Length)});
        // A length of 16 adds 14 zero bytes after the length field, which puts the APP1 marker at
        // 2 + 2 + 16 = 20.
        out.resize(out.size() + size_t(app0Length) - 2, 0);
    }
    // Two bytes for the length itself, six for the name. It is big-endian whatever the order of
    // the TIFF data, and has to fit in 16 bits.
    const size_t length = 8 + tiff.size();
    out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
    out.insert(out.end(), tiff.begin(), tiff.end());
    out.insert(out.end(), {0xFF, 0xD9});
    // The parser refuses streams under 32 bytes, which a small directory would otherwise give.
    if (out.size() < 32)
        out.resize(32, 0);
    return out;
}

// Parses the bytes through a stream over exactly them, so that the sanitizer
// build sees any read past the block; the stream must be back at 0.
bool parse(ExifTags& tags, Bytes bytes)
{
    // The stream and the bytes are gone when this returns, while tests go on reading tags, so the
    // parsed values must not point into either.
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    // The result is kept until the position is checked, so a refused block must leave the stream
    // at 0 as well.
    const bool ok = tags.parse(in);
    EXPECT_EQ(in.tell(), 0);
    return ok;
}

// "name=value" of one tag, or "none".
std::string describe(const ExifTagMap& map, uint16_t tag)
{
    // A missing tag gives "none", while a tag stored with an empty text gives "name=". The tables
    // rely on that difference.
    auto it = map.find(tag);
    if (it == map.end())
        return "none";
    return std::string(it->second->name.c_str()) + "=" + it->second->value.c_str();
}

// Keeps the map's own order, so expected lists are written with ascending tag numbers.
std::vector<uint16_t> tagsOf(const ExifTagMap& map)
{
    std::vector<uint16_t> tags;
    for (const auto& entry : map)
        tags.push_back(entry.first);
    return tags;
}

// --- names and value texts ----------------------------------------------------

struct TextCase {
    // The only entry of IFD0 in its test file.
    E entry;
    const char* expected;  // "name=value" or "none"
};

// Texts are compared whole. "none" marks entries dropped for their type or count, such as
// Orientation as a LONG; an empty text marks a stored tag without a usable value. FlashEnergy
// shows its numerator as signed, 3000000000 - 2^32 = -1294967296, while XResolution keeps it
// unsigned. Most Make rows turn on the terminator: "Canon\0" with count 6 gives Canon, but with
// count 5, or with no NUL, gives nothing. "Cano" fills the value field itself instead of the data
// area and gives Unknown.
const TextCase kTextCases[] = {
    {{33434, ExifRational, 1, {1, 250}}, "ExposureTime=1/250 s"},
    {{33434, ExifRational, 1, {10, 2500}}, "ExposureTime=10/2500 s"},
    {{33434, ExifRational, 1, {1, 0}}, "ExposureTime=Invalid s"},
    {{33434, ExifRational, 1, {0, 5}}, "ExposureTime=0 s"},
    {{33434, ExifRational, 2, {1, 250, 1, 2}}, "none"},
    {{33437, ExifRational, 1, {28, 10}}, "FNumber=2.800"},
    {{37386, ExifRational, 1, {58, 1}}, "FocalLength=58.000 mm"},
    {{37377, ExifSRational, 1, {uint32_t(-1), 3}}, "ShutterSpeedValue=-0.33"},
    {{37377, ExifRational, 1, {1, 3}}, "none"},
    {{41483, ExifRational, 1, {3000000000u, 7}}, "FlashEnergy=-1294967296/7 BCPS"},
    {{282, ExifRational, 1, {3000000000u, 1}}, "XResolution=3000000000.00"},
    {{318, ExifRational, 2, {313, 1000, 329, 1000}}, "WhitePoint=0.31 0.33"},
    {{37385, ExifShort, 1, {15}}, "Flash=Flash fired, compulsory flash mode, return light detected"},
    {{37385, ExifShort, 1, {73}}, "Flash=Flash fired, compulsory flash mode, red-eye reduction mode"},
    {{37385, ExifShort, 1, {80}}, "Flash=Unknown"},
    {{274, ExifShort, 1, {6}}, "Orientation=Right-Top"},
    {{274, ExifShort, 1, {9}}, "Orientation=Unknown (9)"},
    {{274, ExifLong, 1, {6}}, "none"},
    {{254, ExifLong, 1, {1}}, "NewSubFileType=Indicates thumbnail"},
    {{41728, ExifUndefined, 1, {3}}, "FileSource=DSC"},
    {{37384, ExifShort, 1, {12}}, "LightSource=Daylight fluorescent (D 5700 \xE2\x80\x93 7100K)"},
    {{41996, ExifShort, 1, {1}}, "SubjectDistanceRange=Makro"},
    {ascii(306, std::string("2005:06:01 12:00:00", 19), 19), "none"},
    {ascii(306, std::string("2005:06:01 12:00:00\0", 20), 20), "Date/Time Taken=2005:06:01 12:00:00"},
    {ascii(271, std::string("Canon") + std::string(27, '\0'), 32), "Make="},
    {ascii(271, std::string("Canon\0", 6), 6), "Make=Canon"},
    {ascii(271, std::string("Cano", 4), 4), "Make=Unknown"},
    {ascii(271, std::string("Canon!", 6), 6), "Make="},
    {ascii(271, std::string("Canon\0", 6), 5), "Make="},
    {undefinedBytes(37500, std::string("Maker\0", 6)), "MakerNote=Maker"},
    {undefinedBytes(37500, std::string("\1\2\3\4\5\6\7\0\0", 9)), "MakerNote="},
    {{34855, ExifShort, 2, {100, 200}}, "ISOSpeedRatings=defined"},
    {{301, ExifShort, 3, {1, 2, 3}}, "TransferFunction="},
    {{297, ExifShort, 2, {1, 2}}, "GrayResponseUnit=defined"},
    {{297, ExifShort, 1, {1}}, "none"},
    {{258, ExifShort, 3, {8, 8, 8}}, "BitsPerSample=8:8:8"},
    {{530, ExifShort, 2, {2, 1}}, "YCbCrSubSampling=YCbCr4:2:2"},
    {{530, ExifShort, 2, {2, 2}}, "YCbCrSubSampling=YCbCr4:2:0"},
    {{530, ExifShort, 2, {1, 1}}, "YCbCrSubSampling=Unknown"},
    {undefinedBytes(36864, "0220"), "ExifVersion=0220"},
    {undefinedBytes(37121, std::string("\1\2\3\0", 4)), "ComponentConfiguration=YCbCr"},
    {undefinedBytes(37121, std::string("\4\5\6\11", 4)), "ComponentConfiguration=RGB"},
    {{37396, ExifShort, 2, {10, 20}}, "SubjectArea=x:10, y:20)"},
    {{37396, ExifShort, 3, {10, 20, 30}}, "SubjectArea=(circle) x:10, y:20, diameter:30)"},
    {{37396, ExifShort, 4, {1, 2, 3, 4}}, "SubjectArea=(rectangle) x:1, y:2, width:3, height:4)"},
    {{37396, ExifShort, 5, {1, 2, 3, 4, 5}}, "none"},
    {{41492, ExifShort, 2, {7, 9}}, "SubjectLocation=x:7, y:9"},
    {undefinedBytes(37510, std::string("ASCII\0\0\0hello\0rest", 18)), "UserComment=hello"},
    {undefinedBytes(37510, std::string("ASCII\0\0\0abc", 11)), "UserComment=abc"},
    {undefinedBytes(37510, std::string("UNICODE\0h\0i", 11)), "UserComment="},
    {undefinedBytes(37510, std::string("ASCII\0\0", 7)), "UserComment="},
    {undefinedBytes(40960, "0100"), "FlashPixVersion=Flashpix Format Version 1.0"},
    {undefinedBytes(40960, "0101"), "FlashPixVersion=Unknown"},
    {{256, ExifShort, 1, {640}}, "ImageWidth=640 pixels"},
    {{40963, ExifLong, 1, {70000}}, "ExifImageHeight=70000 pixels"},
    {{273, ExifLong, 2, {100, 200}}, "StripOffsets=100"},
    {{273, ExifLong, 3, {100, 200, 300}}, "none"},
    {{279, ExifShort, 3, {5, 6, 7}}, "StripByteCounts=5"},
    {{514, ExifLong, 1, {5120}}, "JpegIFByteCount=5120 bytes"},
    {{255, ExifShort, 1, {40000}}, "SubFileType=40000"},
    {{319, ExifRational, 6, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, "none"},
    {{34853, ExifLong, 1, {8}}, "none"},
    {{34665, ExifShort, 1, {8}}, "none"},
    {{50000, ExifShort, 1, {7}}, "Unknown Exif tag(50000)=7"},
    {{50001, ExifLong, 1, {4000000000u}}, "Unknown Exif tag(50001)=4000000000"},
    {{50002, ExifSLong, 1, {uint32_t(-5)}}, "Unknown Exif tag(50002)=-5"},
    {{50003, ExifRational, 1, {1, 8}}, "Unknown Exif tag(50003)=0.125"},
    {{50004, ExifSRational, 1, {uint32_t(-1), 8}}, "Unknown Exif tag(50004)=-0.125"},
    {{50005, ExifByte, 2, {200, 1}}, "Unknown Exif tag(50005)=200"},
    {{50006, ExifSShort, 0, {}}, "Unknown Exif tag(50006)="},
    {{50007, 99, 0, {}}, "Unknown Exif tag(50007)="},
    {ascii(50008, std::string("text\0", 5), 5), "Unknown Exif tag(50008)=text"},
};

TEST(ExifTagsTest, NamesAndValueTextsInBothByteOrders)
{
    // Both orders must give the same text. Short values test where the value field is read: a
    // SHORT 6 is 06 00 00 00 with II but 00 06 00 00 with MM.
    for (const TextCase& c : kTextCases)
        for (bool mm : {false, true}) {
            SCOPED_TRACE(std::string(c.expected) + (mm ? " MM" : " II"));
            ExifTags tags;
            ASSERT_TRUE(parse(tags, jpeg(Tiff::build(mm, {{c.entry}}))));
            EXPECT_EQ(tags.bigEndian, mm);
            EXPECT_EQ(describe(tags.mainTags, c.entry.tag), c.expected);
            EXPECT_TRUE(tags.thumbnailTags.empty());
        }
}

// A camera-like file: IFD0 with the Exif and interoperability directories,
// IFD1 with the thumbnail entries; both orders give the same maps.
TEST(ExifTagsTest, CameraFileInBothOrders)
{
    // Indexed by mm: 0 holds the II lines, 1 the MM lines.
    std::vector<std::string> lines[2];
    for (bool mm : {false, true}) {
        const Dir ifd0 = {ascii(271, std::string("Kamerawerk\0", 11), 11), {274, ExifShort, 1, {1}}};
        const Dir ifd1 = {{259, ExifShort, 1, {6}}, {513, ExifLong, 1, {400}}, {514, ExifLong, 1, {1234}}};
        const Dir exif = {{33434, ExifRational, 1, {1, 60}}, undefinedBytes(36864, "0221")};
        // Three characters with a count of 4: they fit in the value field, whose last byte is
        // already zero and serves as the terminator.
        const Dir interop = {ascii(1, "R98", 4)};
        ExifTags tags;
        ASSERT_TRUE(parse(tags, jpeg(Tiff::build(mm, {ifd0, ifd1}, exif, interop), 16)));
        // The position is that of the marker's 0xFF byte: 2 for the start of image plus 18 for the
        // APP0 marker and its 16 bytes.
        EXPECT_EQ(tags.app1Position, 20);
        // The kept block starts at the length field, without the marker, and that field is
        // big-endian in both passes.
        EXPECT_EQ(tags.rawBlockLength, tags.rawBlock[0] << 8 | tags.rawBlock[1]);
        EXPECT_NE(tags.exifDirOffset, 0u);
        EXPECT_NE(tags.interopDirOffset, 0u);
        // The stored offset 400 counts from the TIFF header, which lies 10 bytes after the marker:
        // 2 for the marker, 2 for the length, 6 for the name.
        EXPECT_EQ(tags.thumbnailPosition(), 400 + 20 + 10);
        // The interoperability entry 1 shares the main map, and the pointers 34665 and 40965 leave
        // no entry of their own.
        EXPECT_EQ(tagsOf(tags.mainTags), (std::vector<uint16_t>{1, 271, 274, 33434, 36864}));
        EXPECT_EQ(tagsOf(tags.thumbnailTags), (std::vector<uint16_t>{259, 513, 514}));
        EXPECT_FALSE(tags.isEmpty());
        // Main map first, then thumbnail map; the expected list below follows that order.
        for (const ExifTagMap* map : {&tags.mainTags, &tags.thumbnailTags})
            for (const auto& entry : *map)
                lines[mm].push_back(describe(*map, entry.first));
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Unknown Exif tag(1)=Unknown", "Make=Kamerawerk", "Orientation=Top-Left",
                                                  "ExposureTime=1/60 s", "ExifVersion=0221", "Compression=JPEG compression",
                                                  "JpegIFOffset=400", "JpegIFByteCount=1234 bytes"}));
}

TEST(ExifTagsTest, App1IsLookedForInTheFirst32Bytes)
{
    const Bytes tiff = Tiff::build(false, {{{274, ExifShort, 1, {3}}}});
    // The marker sits at 4 + app0Length. With 26 it takes bytes 30 and 31, the last two of the
    // window; with 27 its second byte would be byte 32, so it is not found and the position stays
    // 0.
    struct {
        int app0Length;
        bool found;
        int32_t app1Position;
    } cases[] = {{-1, true, 2}, {16, true, 20}, {26, true, 30}, {27, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app0Length);
        ExifTags tags;
        EXPECT_EQ(parse(tags, jpeg(tiff, c.app0Length)), c.found);
        EXPECT_EQ(tags.app1Position, c.app1Position);
        EXPECT_EQ(tags.isEmpty(), !c.found);
        EXPECT_EQ(tags.rawBlock != nullptr, c.found);
    }
    // Directly behind the start of image, the TIFF data begin at position 12:
    // the thumbnail offset counts from there.
    ExifTags tags;
    // The TIFF data begin at 2 + 2 + 2 + 6 = 12, so offset 100 lies at 112 in the file.
    Dir ifd1 = {{513, ExifLong, 1, {100}}};
    ASSERT_TRUE(parse(tags, jpeg(Tiff::build(true, {{{274, ExifShort, 1, {1}}}, ifd1}))));
    EXPECT_EQ(tags.thumbnailPosition(), 112);
}

TEST(ExifTagsTest, BadHeadersAndShortBlocksReadNothing)
{
    const Bytes good = jpeg(Tiff::build(false, {{{274, ExifShort, 1, {3}}}}));
    // Here offset 2 holds the APP0 marker. The case without a start of image needs that, because
    // good has its APP1 marker there and would still be accepted, as shown further down.
    const Bytes jfif = jpeg(Tiff::build(false, {{{274, ExifShort, 1, {3}}}}), 16);
    // With no APP0, bytes 4 and 5 of good are the block's length and byte 6 begins the name. The
    // smallest length accepted is 16: 2 for itself, 6 for the name, 8 for the TIFF header.
    struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"shorter than 32 bytes", Bytes(good.begin(), good.begin() + 31)},
        {"no start of image", [&] { Bytes b = jfif; b[1] = 0xD9; return b; }()},
        {"no Exif name", [&] { Bytes b = good; b[6] = 'e'; return b; }()},
        {"length 15", [&] { Bytes b = good; b[4] = 0; b[5] = 15; return b; }()},
        {"length 0", [&] { Bytes b = good; b[4] = 0; b[5] = 0; return b; }()},
        {"block longer than the stream", [&] { Bytes b = good; b[4] = 0xFF; b[5] = 0xFF; return b; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExifTags tags;
        EXPECT_FALSE(parse(tags, c.bytes));
        // A refusal leaves both maps and the raw block as in a new object.
        EXPECT_TRUE(tags.isEmpty());
        EXPECT_EQ(tags.rawBlock, nullptr);
    }
    // Without a start of image the header is tested at the start of the
    // stream, where a marker at offset 2 passes.
    {
        ExifTags tags;
        Bytes b = good;
        b[1] = 0xD9;
        EXPECT_TRUE(parse(tags, b));
        // The position is 0, not 2: it tells where the header was tested, not where the marker was
        // seen.
        EXPECT_EQ(tags.app1Position, 0);
    }
    // A block of exactly 16 bytes: the header, no directory that fits.
    ExifTags tags;
    // IFD0's offset 8 is exactly the end of the 8 TIFF bytes, so not even an entry count can be
    // read.
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    b.resize(32);
    // True means that a block was found and taken, not that it held any tags.
    EXPECT_TRUE(parse(tags, b));
    EXPECT_TRUE(tags.isEmpty());
}

TEST(ExifTagsTest, DirectoriesAndTheirMaps)
{
    // The first entry of a number stays: IFD0's Make before the Exif directory's.
    {
        ExifTags tags;
        Dir exif = {ascii(271, std::string("Second\0", 7), 7), {41986, ExifShort, 1, {2}}};
        // IFD0 is read before the Exif directory it points to, which makes its Make the first.
        ASSERT_TRUE(parse(tags, jpeg(Tiff::build(false, {{ascii(271, std::string("First\0", 6), 6)}}, exif))));
        EXPECT_EQ(describe(tags.mainTags, 271), "Make=First");
        EXPECT_EQ(describe(tags.mainTags, 41986), "ExposureMode=Auto bracket");
    }
    // A third directory goes into the main map; a thumbnail directory
    // without tag 513 gives no thumbnail position.
    {
        ExifTags tags;
        Dir ifd0 = {{274, ExifShort, 1, {1}}}, ifd1 = {{259, ExifShort, 1, {6}}}, ifd2 = {{284, ExifShort, 1, {2}}};
        ASSERT_TRUE(parse(tags, jpeg(Tiff::build(true, {ifd0, ifd1, ifd2}))));
        EXPECT_EQ(tagsOf(tags.mainTags), (std::vector<uint16_t>{274, 284}));
        EXPECT_EQ(tagsOf(tags.thumbnailTags), (std::vector<uint16_t>{259}));
        // Without 513 the answer is a plain 0, not the 12 that an offset of 0 would give.
        EXPECT_EQ(tags.thumbnailPosition(), 0);
    }
    // IFD1 with 513 entries ends the parse: IFD0 stays, the Exif directory
    // is not read.
    {
        Bytes tiff = Tiff::build(false, {{{274, ExifShort, 1, {1}}}, {{259, ExifShort, 1, {6}}}},
                                 {{41986, ExifShort, 1, {2}}});
        // IFD0 holds the test's entry and the added Exif pointer, so it takes 2 + 24 + 4 bytes and
        // IFD1 starts at 38.
        const uint32_t ifd1 = 8 + 2 + 12 * 2 + 4;
        // 513 is 0x0201, written low byte first because this block is II.
        tiff[ifd1] = 513 & 0xFF;
        tiff[ifd1 + 1] = 513 >> 8;
        // Adds room for all 513 entries, so the directory is refused for its count and not for
        // running past the block.
        tiff.resize(tiff.size() + 513 * 12);
        ExifTags tags;
        EXPECT_TRUE(parse(tags, jpeg(tiff)));
        // Tag 41986 is missing because the chain is followed to its end before the Exif directory
        // is opened, and the parse stopped in the chain.
        EXPECT_EQ(tagsOf(tags.mainTags), (std::vector<uint16_t>{274}));
        EXPECT_TRUE(tags.thumbnailTags.empty());
    }
    // An interoperability directory above the limit is skipped alone.
    {
        Dir exif = {{41986, ExifShort, 1, {2}}};
        Bytes tiff = Tiff::build(true, {{{274, ExifShort, 1, {1}}}}, exif, {{1, ExifShort, 1, {5}}});
        // Both earlier directories have two entries, their own and a pointer, so the
        // interoperability directory starts at 8 + 30 + 30 = 68.
        const size_t interop = 8 + (2 + 12 * 2 + 4) + (2 + 12 * 2 + 4);
        // High byte first this time, the block being MM.
        tiff[interop] = 600 >> 8;
        tiff[interop + 1] = 600 & 0xFF;
        ExifTags tags;
        EXPECT_TRUE(parse(tags, jpeg(tiff)));
        // Unlike an oversized IFD1, this one costs nothing but its own entries: 41986 from the
        // Exif directory is still there.
        EXPECT_EQ(tagsOf(tags.mainTags), (std::vector<uint16_t>{274, 41986}));
    }
}

TEST(ExifTagsTest, SetTagAndThumbnailPosition)
{
    ExifTags tags;
    ASSERT_TRUE(parse(tags, jpeg(Tiff::build(false, {{{40962, ExifShort, 1, {64}}, {40963, ExifShort, 1, {48}}}}))));
    // For a tag that exists only the text changes: the name "Other" is ignored and ExifImageWidth
    // stays.
    tags.setTag(40962, "Other", "800");
    // A new tag goes into the main map even when its number belongs to thumbnails.
    tags.setTag(514, "JpegIFByteCount", "5000");
    EXPECT_EQ(tagsOf(tags.mainTags), (std::vector<uint16_t>{514, 40962, 40963}));
    EXPECT_EQ(describe(tags.mainTags, 40962), "ExifImageWidth=800");
    EXPECT_EQ(describe(tags.mainTags, 514), "JpegIFByteCount=5000");
    EXPECT_TRUE(tags.thumbnailTags.empty());

    // The offset text is read the way atol reads it.
    struct {
        const char* text;
        int32_t position;
    } cases[] = {{"400", 412}, {"  77 bytes", 89}, {"abc", 12}, {"-20", -8}, {"99999999999", INT32_MAX}};
    for (const auto& c : cases) {
        ExifTags t;
        // The object is filled by hand, without a parse. Position 2 plus 10 header bytes adds 12
        // to each number: "abc" reads as 0 and gives 12, "-20" gives -8, and a number too large
        // for 32 bits ends at INT32_MAX.
        t.app1Position = 2;
        t.thumbnailTags[513] = new ExifTag(513, "JpegIFOffset", c.text);
        EXPECT_EQ(t.thumbnailPosition(), c.position) << c.text;
    }
    EXPECT_TRUE(ExifTags().isEmpty());
    EXPECT_EQ(ExifTags().thumbnailPosition(), 0);
}

// Hostile blocks end at once and read nothing outside the block (the
// sanitizer build checks the second half).
TEST(ExifTagsTest, HostileBlocksEndAndStayInside)
{
    const Dir ifd0 = {{274, ExifShort, 1, {6}}, {41986, ExifShort, 1, {1}}};
    struct Case {
        const char* what;
        bool mm;
        std::vector<std::pair<size_t, uint32_t>> patches32;  // TIFF offset, new value
        std::vector<uint16_t> mainTags;
    };
    // With two entries in IFD0 this is 34; the next two are 18 and 14. They hold only for the ifd0
    // above, as build adds no pointer here.
    const size_t next = 8 + 2 + 12 * 2;      // IFD0's next-directory offset
    const size_t value0 = 8 + 2 + 8;         // value field of IFD0's first entry
    const size_t count0 = 8 + 2 + 4;         // count of IFD0's first entry
    // Damage to the header or a link leaves the entries already read; damage to one entry drops
    // that entry alone. For the last row, four SHORTs take 8 bytes, and 0xFFFFFFFC + 8 is 4 in 32
    // bits, which would look like a place inside the block. The offset inside the last entry is
    // 22, where the tag number 41986 would be taken for an entry count.
    const Case cases[] = {
        {"IFD0 linked to itself", false, {{next, 8}}, {274, 41986}},
        {"IFD0 linked to itself", true, {{next, 8}}, {274, 41986}},
        {"IFD0 offset near 2^32", false, {{4, 0xFFFFFFF8u}}, {}},
        {"IFD0 offset 2^32 - 1", true, {{4, 0xFFFFFFFFu}}, {}},
        {"next offset near 2^32", false, {{next, 0xFFFFFFFEu}}, {274, 41986}},
        {"next offset inside the last entry", false, {{next, 8 + 2 + 12}}, {274, 41986}},
        {"count over 4000", false, {{count0, 4001}}, {41986}},
        {"count 2^32 - 1", true, {{count0, 0xFFFFFFFFu}}, {41986}},
        {"data offset wraps in 32 bits", false, {{count0, 2}, {value0, 0xFFFFFFFEu}}, {41986}},
        {"data offset 2^32 - 4", true, {{count0, 4}, {value0, 0xFFFFFFFCu}}, {41986}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.mm ? " MM" : " II"));
        Bytes tiff = Tiff::build(c.mm, {ifd0});
        // Same byte order as the built data, otherwise the patched values would read back with
        // their bytes reversed.
        Tiff patch(c.mm);
        patch.bytes() = tiff;
        for (const auto& p : c.patches32)
            patch.put32(p.first, p.second);
        ExifTags tags;
        // True for every row: the block itself is intact, and bad directories do not make parse
        // fail.
        EXPECT_TRUE(parse(tags, jpeg(patch.bytes())));
        EXPECT_EQ(tagsOf(tags.mainTags), c.mainTags);
    }

    // IFD1 linked back to IFD0, and the Exif directory pointing at IFD0: read
    // once each, no entry twice.
    {
        Bytes tiff = Tiff::build(false, {{{274, ExifShort, 1, {6}}}, {{259, ExifShort, 1, {6}}}});
        Tiff patch(false);
        patch.bytes() = tiff;
        // IFD1 starts at 8 + 2 + 12 + 4 = 26, and its next offset follows one entry later at 40.
        // Setting it to 8 closes the circle, so a parser that followed links blindly would never
        // return.
        patch.put32(8 + 2 + 12 + 4 + 2 + 12, 8);
        ExifTags tags;
        EXPECT_TRUE(parse(tags, jpeg(patch.bytes())));
        EXPECT_EQ(tagsOf(tags.mainTags), (std::vector<uint16_t>{274}));
        EXPECT_EQ(tagsOf(tags.thumbnailTags), (std::vector<uint16_t>{259}));
    }
    // Rationals and texts with offsets outside the block and a count of 0
    // (which the bound test lets through) read as zeros.
    {
        ExifTags tags;
        // One element is 4 bytes, so build puts the number straight into the value field, where
        // the parser takes it for the offset of the rational's data.
        Dir d = {{50010, ExifRational, 0, {0xFFFFFFF0u}}, {50011, ExifSRational, 0, {0x7FFFFFF0u}},
                 {33434, ExifRational, 0, {100}}};
        EXPECT_TRUE(parse(tags, jpeg(Tiff::build(true, {d}))));
        // Numerator and denominator both read as 0, and a zero denominator gives Invalid.
        EXPECT_EQ(describe(tags.mainTags, 50010), "Unknown Exif tag(50010)=Invalid");
        EXPECT_EQ(describe(tags.mainTags, 50011), "Unknown Exif tag(50011)=Invalid");
        // ExposureTime wants a count of 1, so it is dropped before its offset matters.
        EXPECT_EQ(describe(tags.mainTags, 33434), "none");
    }
    // The block cut inside the directory: entries past the end are skipped,
    // and the stream's bytes behind the block are never taken for it.
    {
        Bytes tiff = Tiff::build(false, {{{274, ExifShort, 1, {6}}, {41986, ExifShort, 1, {1}}}});
        // The file keeps all its bytes and only the length field is shortened, so the rest of
        // entry 1 is still in the stream, right behind the block.
        Bytes file = jpeg(tiff);
        // That makes 36, a single byte, so the high half of the length is 0.
        const int cut = 8 + 8 + 2 + 12 + 6;  // length counts itself, "Exif\0\0", header, count, entry 0, half of 1
        file[4] = 0;
        file[5] = uint8_t(cut);
        ExifTags tags;
        EXPECT_TRUE(parse(tags, file));
        EXPECT_EQ(tagsOf(tags.mainTags), (std::vector<uint16_t>{274}));
    }
}

}  // namespace
