/*
 * Reads and writes Photoshop documents through a GStream, field by field in big-endian order.
 * Opening and reading pixels share one path: readFile parses up to the channel data, descriptorsOf
 * turns the records into layer descriptors, and checkDataFits compares the declared sizes with the
 * bytes left. That order matters, because each step reads PsdFile fields the one before has set.
 * Opening fills the image and may draw a preview from the merged picture; reading pixels parses
 * the document again and decodes either the records' channels or, without usable records, the
 * merged picture. Saving writes placeholders for lengths it learns later and seeks back to fill
 * them in.
 */
#include "GImageLoaderPSD.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "GByteOrder.h"
#include "GLoaderUtil.h"
#include "GParamSet.h"
#include "GStream.h"
#include "MixOp.h"
#include "ProgressListener.h"

namespace {

// format, name, extensions, keepsAlpha, supportsLayers, canSave,
// hasDecodeParams, hasEncodeParams
const GLoaderTraits kTraits = {kFormatPSD, "Adobe Photoshop", "psd", true, true, true, false, true};

// Signature 4, version 2, reserved 6, channels 2, height 4, width 4, depth 2 and mode 2 bytes make
// 26; readFile takes the fields at those offsets.
constexpr int kHeaderSize = 26;
constexpr uint16_t kModeBitmap = 0;
constexpr uint16_t kModeGrey = 1;
constexpr uint16_t kModeIndexed = 2;
constexpr uint16_t kModeRgb = 3;
constexpr uint16_t kModeDuotone = 8;
// Three tables of 256 bytes, one colour after another, the same layout as PsdFile::palette, so the
// block can be copied in one go.
constexpr uint32_t kPaletteSize = 768;
constexpr uint16_t kResolutionResource = 1005;
constexpr uint16_t kCompressionRaw = 0;
constexpr uint16_t kCompressionPackBits = 1;
constexpr uint8_t kFlagHidden = 2;
// Names are cut to this many bytes on reading, although the length byte allows 255 and save writes
// up to that.
constexpr int kMaxNameRead = 63;

// The blend keys and the mix operations they stand for, both ways.
struct BlendKey {
    // Four characters and the terminating zero; only the four are compared or written.
    char key[5];
    MixOp mixOp;
};
// Short keys are filled up with a blank, which belongs to the key. Each operation stands here
// once, so a key written by keyOfMixOp comes back as the same operation.
const BlendKey kBlendKeys[] = {
    {"norm", mixop::Normal},   {"mul ", mixop::Multiply}, {"diff", mixop::Difference},
    {"lite", mixop::Lighter},  {"dark", mixop::Darker},   {"colr", mixop::Color},
    {"hue ", mixop::Hue},      {"sat ", mixop::Saturation}, {"lum ", mixop::Value},
    {"smud", mixop::Invert},
};

// Expects four readable bytes, not a terminated string. A key outside the table gives Normal, so
// the layer still loads.
MixOp mixOpOfKey(const uint8_t* key)
{
    for (const BlendKey& k : kBlendKeys) {
        if (std::memcmp(k.key, key, 4) == 0)
            return k.mixOp;
    }
    return mixop::Normal;
}

// The result points into the static table, or to a literal, and needs no freeing. An operation
// without a key is written as "norm".
const char* keyOfMixOp(MixOp mixOp)
{
    for (const BlendKey& k : kBlendKeys) {
        if (k.mixOp == mixOp)
            return k.key;
    }
    return "norm";
}

// The stream seeks with 32-bit offsets. Positions are computed in 64 bits and refused here above
// 2^31 - 1, as the cast would otherwise change them.
bool seekTo(GStream& stream, int64_t position)
{
    return position >= 0 && position <= INT32_MAX && stream.seek(int32_t(position), GStream::OriginBegin);
}

// A negative bytesLeft means the length is unknown; that counts as enough, and short reads have to
// show the end later.
bool streamHolds(GStream& stream, int64_t bytes)
{
    const int64_t left = stream.bytesLeft();
    return left < 0 || left >= bytes;
}

// Where the data end, asked of the file system once: a file stream's
// bytesLeft looks at the file's size each time.
class DataEnd {
public:
    // The end is kept as an absolute position, so it stays right while the stream moves on.
    explicit DataEnd(GStream& stream)
    {
        const int64_t left = stream.bytesLeft();
        m_end = left < 0 ? -1 : int64_t(stream.tell()) + left;
    }
    // With an unknown end this stays false, and readRow supplies the zeros once reads come up
    // short.
    bool reached(GStream& stream) const { return m_end >= 0 && int64_t(stream.tell()) >= m_end; }

private:
    int64_t m_end = -1;
};

// Big-endian fields over a stream; a short read gives 0 and is remembered.
class In {
public:
    explicit In(GStream& stream) : m_stream(stream) {}
    // Clears the part of the buffer that was not filled, so callers never see uninitialised bytes;
    // a negative count from the stream is treated as nothing read.
    bool bytes(void* out, int n)
    {
        const int got = m_stream.read(out, n);
        if (got == n)
            return true;
        std::memset(static_cast<uint8_t*>(out) + (got > 0 ? got : 0), 0, size_t(n - (got > 0 ? got : 0)));
        m_short = true;
        return false;
    }
    uint8_t u8()
    {
        uint8_t v = 0;
        bytes(&v, 1);
        return v;
    }
    uint16_t u16()
    {
        uint8_t b[2];
        bytes(b, 2);
        return gbytes::getBE16(b);
    }
    uint32_t u32()
    {
        uint8_t b[4];
        bytes(b, 4);
        return gbytes::getBE32(b);
    }
    // Also returns false when an earlier read was short, since the flag is never reset. The 64-bit
    // count keeps a 32-bit length above 2^31 - 1 positive.
    bool skip(int64_t n)
    {
        if (!seekTo(m_stream, int64_t(m_stream.tell()) + n))
            m_short = true;
        return !m_short;
    }
    // Sticky, so a caller can read a group of fields and test once before using them.
    bool isShort() const { return m_short; }
    GStream& stream() { return m_stream; }

private:
    GStream& m_stream;
    bool m_short = false;
};

struct Channel {
    // -1 is alpha; 0 to 2 are red, green and blue, or 0 alone the index in the palette modes.
    // readLayer passes over other ids.
    int16_t id = 0;
    uint32_t length = 0;  // the compression word included
};

struct Record {
    // Signed 32-bit in the file but held in 64 bits: the distance from -2^31 to 2^31 - 1 is 2^32 -
    // 1, which would overflow an int32_t.
    int64_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<Channel> channels;
    uint8_t key[4] = {};
    uint8_t opacity = 255;
    uint8_t flags = 0;
    GString name;

    int64_t width() const { return right - left; }
    int64_t height() const { return bottom - top; }
    // Right below left or bottom below top counts as empty as well.
    bool empty() const { return width() <= 0 || height() <= 0; }
};

// What one pass over the document yields. readFile fills it except for the two layer flags, which
// descriptorsOf sets; the checks and decoders then only read it.
struct PsdFile {
    uint16_t channels = 0;
    int64_t width = 0;
    int64_t height = 0;
    uint16_t depth = 0;
    uint16_t mode = 0;
    PixelFormat pixelFormat = 0;
    // Red, green and blue tables; the grey ramp for grey and duotone.
    uint8_t palette[3][256] = {};
    // Whole part of a 16.16 fixed-point value; 0 when the document has no resolution resource.
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
    std::vector<Record> records;
    // Where the first record's channels begin. The channels of all records follow one another
    // without an offset table, so each one is found by adding up the lengths before it.
    int64_t channelDataStart = 0;
    // Just behind the layer section, where the merged picture starts with its compression word.
    int64_t sectionEnd = 0;
    // Set by descriptorsOf: a transparent canvas stands below the records.
    bool canvasBelow = false;
    // True when at least one record has an area; otherwise the merged picture serves as the only
    // layer.
    bool hasLayers = false;
};

// 0 makes readFile refuse the document. Grey, duotone and RGB need a depth of 8; for bitmap and
// indexed the depth field is not looked at.
PixelFormat pixelFormatOf(uint16_t mode, uint16_t depth)
{
    switch (mode) {
    case kModeBitmap: return 101;
    case kModeGrey: return depth == 8 ? 208 : 0;
    case kModeIndexed: return 108;
    case kModeDuotone: return depth == 8 ? 108 : 0;
    case kModeRgb: return depth == 8 ? 24 : 0;
    default: return 0;
    }
}

// Reads one record and leaves the stream at the start of the next. Fails on a short read, in which
// case the record is only partly filled.
uint8_t readRecord(In& in, Record& r)
{
    // The cast restores the sign, since a layer may start above or left of the canvas: 0xFFFFFFFF
    // becomes -1, not 4294967295.
    r.top = int32_t(in.u32());
    r.left = int32_t(in.u32());
    r.bottom = int32_t(in.u32());
    r.right = int32_t(in.u32());
    const uint16_t count = in.u16();
    // An entry takes 6 bytes, so a count of 65535 needs 393210 of them. Testing this first avoids
    // building a list the file cannot fill.
    if (in.isShort() || !streamHolds(in.stream(), int64_t(count) * 6))
        return kResultIOError;
    r.channels.resize(count);
    for (Channel& c : r.channels) {
        c.id = int16_t(in.u16());
        c.length = in.u32();
    }
    uint8_t signature[4];
    // The signature is read only to keep the stream in step; its value is not compared.
    in.bytes(signature, 4);
    in.bytes(r.key, 4);
    r.opacity = in.u8();
    in.u8();  // clipping
    r.flags = in.u8();
    in.u8();  // filler
    const uint32_t extra = in.u32();
    const int64_t extraStart = in.stream().tell();
    // The length is read before skip asks for the position, so the jump counts from behind the
    // length field.
    in.skip(in.u32());  // layer mask data
    in.skip(in.u32());  // blending ranges
    const uint8_t nameLength = in.u8();
    uint8_t name[256];
    in.bytes(name, nameLength);
    if (in.isShort())
        return kResultIOError;
    // The name ends at its first zero byte (the padding a writer adds).
    int n = 0;
    while (n < nameLength && n < kMaxNameRead && name[n] != 0)
        ++n;
    r.name.assign(name, n);
    const int64_t end = extraStart + int64_t(extra);
    // Jumps over whatever follows the name in the extra data. A declared length that ends before
    // the current position is ignored, so the stream does not move backwards.
    if (end > in.stream().tell() && !seekTo(in.stream(), end))
        return kResultIOError;
    return kResultOk;
}

// Header, colour mode data, resources and the layer records; the stream then
// stands after the records (or at the end of the layer section when there are none).
uint8_t readFile(GStream& stream, PsdFile& f)
{
    uint8_t header[kHeaderSize];
    if (stream.read(header, kHeaderSize) != kHeaderSize)
        return kResultIOError;
    if (std::memcmp(header, "8BPS", 4) != 0)
        return kResultNotThisFormat;
    // Version 2 documents have 8-byte section lengths.
    if (gbytes::getBE16(header + 4) != 1)
        return kResultUnsupportedVariant;
    // Height stands before width in the header, and save writes them in the same order.
    f.channels = gbytes::getBE16(header + 12);
    f.height = gbytes::getBE32(header + 14);
    f.width = gbytes::getBE32(header + 18);
    f.depth = gbytes::getBE16(header + 22);
    f.mode = gbytes::getBE16(header + 24);
    f.pixelFormat = pixelFormatOf(f.mode, f.depth);
    if (f.pixelFormat == 0)
        return kResultUnsupportedVariant;
    if (gloader::checkDimensions(f.width, f.height) != kResultOk)
        return kResultBadHeader;

    In in(stream);
    const uint32_t colourLength = in.u32();
    // The ramp maps each level to itself, which lets grey and duotone samples go through the same
    // palette lookup as indexed ones.
    if (f.mode == kModeGrey || f.mode == kModeDuotone) {
        for (int i = 0; i < 256; ++i)
            f.palette[0][i] = f.palette[1][i] = f.palette[2][i] = uint8_t(i);
    }
    // For the other modes a block of this size is still consumed but dropped, so that the resource
    // length is read from the right place.
    if (colourLength == kPaletteSize) {
        uint8_t table[kPaletteSize];
        in.bytes(table, int(kPaletteSize));
        if (f.mode == kModeIndexed)
            std::memcpy(f.palette, table, kPaletteSize);
    } else {
        in.skip(colourLength);
    }

    const uint32_t resourceLength = in.u32();
    // An absolute end lets the loop stop at any unexpected block; the seek after it puts the
    // stream right again.
    const int64_t resourceEnd = int64_t(stream.tell()) + resourceLength;
    while (!in.isShort() && int64_t(stream.tell()) + 4 <= resourceEnd) {
        uint8_t signature[4];
        if (!in.bytes(signature, 4) || std::memcmp(signature, "8BIM", 4) != 0)
            break;
        const uint16_t id = in.u16();
        const uint8_t nameLength = in.u8();
        // Name and length byte together are padded to an even size: length 0 skips 1 byte, 3 skips
        // 3 and 4 skips 5.
        in.skip(nameLength + ((nameLength & 1) ? 0 : 1));
        const uint32_t size = in.u32();
        const int64_t dataStart = stream.tell();
        // Smaller blocks are passed over, so the 16-byte read cannot run into the next resource.
        if (id == kResolutionResource && size >= 16) {
            uint8_t data[16];
            in.bytes(data, 16);
            // The high 16 bits are the whole part: 0x00480000 gives 72. The vertical value starts
            // at byte 8, after the horizontal value and two 16-bit fields.
            f.xResolution = gbytes::getBE32(data) >> 16;
            f.yResolution = gbytes::getBE32(data + 8) >> 16;
        }
        // Counts from the start of the data, so it does not matter how much of them was read. Odd
        // sizes carry one padding byte: 5 bytes of data move the stream by 6.
        if (!seekTo(stream, dataStart + int64_t(size) + (size & 1)))
            break;
    }
    if (!seekTo(stream, resourceEnd))
        return kResultIOError;

    const uint32_t sectionLength = in.u32();
    if (in.isShort())
        return kResultIOError;
    // Counted from behind the length field, which has just been read.
    f.sectionEnd = int64_t(stream.tell()) + sectionLength;
    if (sectionLength != 0 && f.mode != kModeBitmap) {
        in.u32();  // layer info length
        // The stored count may be negative, and only its magnitude is used: -3 means three
        // records. Widening to int first keeps -32768 from overflowing when negated.
        const int16_t stored = int16_t(in.u16());
        const int count = stored < 0 ? -int(stored) : int(stored);
        if (in.isShort())
            return kResultIOError;
        f.records.resize(size_t(count));
        for (Record& r : f.records) {
            if (const uint8_t code = readRecord(in, r))
                return code;
        }
    }
    f.channelDataStart = stream.tell();
    return kResultOk;
}

// The index is the position among all records, empty ones included, and only serves to name a
// layer that has no name. Callers run checkLayer first, before the sizes are narrowed to 32 bits.
GLayerDesc descriptorOf(const Record& r, int index)
{
    GLayerDesc d;
    d.width = int32_t(r.width());
    d.height = int32_t(r.height());
    d.name = r.name;
    if (d.name.isEmpty())
        d.name.format("Objekt %d", index);
    d.visible = (r.flags & kFlagHidden) == 0;
    d.x = int32_t(r.left);
    d.y = int32_t(r.top);
    // Turns opacity 0 to 255 into transparency in percent: 255 gives 0, 128 gives 12750 / 255 =
    // 50, and 0 gives 25550 / 255 = 100.
    d.transparency = ((255 - r.opacity) * 100 + 50) / 255;
    d.mixOp = mixOpOfKey(r.key);
    return d;
}

// The layer descriptors, descriptor 0 the canvas: the bottom record itself
// when it covers the canvas at (0, 0), else a canvas of its own below all records.
uint8_t descriptorsOf(PsdFile& f, GLayerDescs& out)
{
    f.canvasBelow = false;
    f.hasLayers = false;
    GLayerDesc canvas;
    canvas.width = int32_t(f.width);
    canvas.height = int32_t(f.height);
    canvas.visible = true;
    for (size_t i = 0; i < f.records.size(); ++i) {
        const Record& r = f.records[i];
        // Empty records get no descriptor. readPixels has to pass over the same ones, or its
        // descriptor index would drift from the records.
        if (r.empty())
            continue;
        if (gloader::checkLayer(r.left, r.top, r.width(), r.height()) != kResultOk)
            return kResultBadHeader;
        // Only the first record with an area, the bottom one, can stand for the canvas. Later ones
        // are appended as they are, even when they have the canvas size.
        if (!f.hasLayers) {
            f.hasLayers = true;
            const bool isCanvas = r.left == 0 && r.top == 0 && r.width() == f.width && r.height() == f.height;
            if (!isCanvas) {
                f.canvasBelow = true;
                out.append(canvas);
            }
        }
        out.append(descriptorOf(r, int(i)));
    }
    // Without usable records the merged picture is the only layer, and it needs a descriptor of
    // the document's size.
    if (!f.hasLayers)
        out.append(canvas);
    return kResultOk;
}

// The fewest bytes in which rows of rowBytes bytes can be stored: raw rows
// as they are, PackBits rows at best a count and a value for 128 bytes,
// after their table of 2-byte counts.
int64_t leastRowBytes(uint16_t compression, int64_t rowBytes, int64_t rows)
{
    // For 1000-byte rows, (1000 + 127) / 128 = 8 repeats of 2 bytes plus the 2-byte count make at
    // least 18 bytes a row.
    if (compression == kCompressionPackBits)
        return rows * (2 + (rowBytes + 127) / 128 * 2);
    return rows * rowBytes;
}

// 0 when the rest of the file can hold the pixel data the header and the
// records declare, else 10: the merged image after the layer section, or
// every layer's channels after the records. Checked before anything is
// allocated for the sizes.
uint8_t checkDataFits(GStream& stream, const PsdFile& f)
{
    // Moves the stream; the decoders seek to their own start and do not rely on where it ends up.
    if (!f.hasLayers) {
        if (!seekTo(stream, f.sectionEnd))
            return kResultBadHeader;
        In in(stream);
        const uint16_t compression = in.u16();
        if (in.isShort())
            return kResultBadHeader;
        const int64_t rowBytes = f.mode == kModeBitmap ? (f.width + 7) / 8 : f.width;
        // Planes beyond those decoded are not counted, which keeps the result a lower bound.
        const int planes = f.mode == kModeRgb ? 3 : 1;
        return gloader::checkBytesLeft(stream, leastRowBytes(compression, rowBytes, f.height * planes));
    }
    if (!seekTo(stream, f.channelDataStart))
        return kResultBadHeader;
    int64_t least = 0;
    for (const Record& r : f.records) {
        if (r.empty())
            continue;
        // Either compression: the smaller of the two.
        const int64_t channel = 2 + std::min(leastRowBytes(0, r.width(), r.height()),
                                             leastRowBytes(kCompressionPackBits, r.width(), r.height()));
        // A record without channels counts as if it had one, so its declared area, for which
        // pixels will be wanted, still has to be matched by data.
        least += channel * int64_t(std::max<size_t>(r.channels.size(), 1));
    }
    return gloader::checkBytesLeft(stream, least);
}

// One row of count bytes, raw or PackBits; what the data do not hold is 0.
void readRow(GStream& stream, uint16_t compression, uint8_t* out, int64_t count)
{
    // Clearing the row first means each early return below leaves zeros in the part not reached.
    std::memset(out, 0, size_t(count));
    // A compression value other than PackBits is read as raw rows.
    if (compression != kCompressionPackBits) {
        stream.read(out, int(count));
        return;
    }
    int64_t i = 0;
    // The row ends when count bytes have been produced; the stored row lengths are not needed.
    while (i < count) {
        uint8_t n = 0;
        if (stream.read(&n, 1) != 1)
            return;
        // PackBits defines 128 as no operation.
        if (n == 128)
            continue;
        if (n < 128) {
            const int64_t length = int64_t(n) + 1;
            // Literal bytes that would overrun the row end it here, the rest staying 0; a repeat
            // that is too long is cut to fit instead.
            if (length > count - i)
                return;
            const int got = stream.read(out + i, int(length));
            if (got < length) {
                if (got > 0)
                    i += got;
                return;
            }
            i += length;
        } else {
            uint8_t value = 0;
            if (stream.read(&value, 1) != 1)
                return;
            // 255 repeats the value twice, 129 repeats it 128 times.
            int64_t run = 257 - int64_t(n);
            if (run > count - i)
                run = count - i;
            std::memset(out + i, value, size_t(run));
            i += run;
        }
    }
}

// The palette holds red first, the pixel holds blue first. Alpha is left to the caller.
void putPaletteColour(const PsdFile& f, uint8_t index, uint8_t* pixel)
{
    pixel[0] = f.palette[2][index];
    pixel[1] = f.palette[1][index];
    pixel[2] = f.palette[0][index];
}

bool isPaletteMode(uint16_t mode)
{
    return mode == kModeIndexed || mode == kModeGrey || mode == kModeDuotone;
}

// The merged image plane by plane and row by row: take(plane, row, bytes) for
// every row; wants(plane, row) false lets a row be read and dropped. Once the
// data are used up, unwanted rows are not visited.
template <typename Wants, typename Take>
uint8_t decodeMerged(GStream& stream, const PsdFile& f, Wants wants, Take take)
{
    // A start that cannot be reached is no error: the pixels stay as the caller prepared them.
    if (!seekTo(stream, f.sectionEnd))
        return kResultOk;
    In in(stream);
    const uint16_t compression = in.u16();
    const int64_t rowBytes = f.mode == kModeBitmap ? (f.width + 7) / 8 : f.width;
    const int planes = f.mode == kModeRgb ? 3 : 1;
    // The table covers the rows of all stored channels, not only the planes decoded: 100 rows of 4
    // channels take 800 bytes. If it cannot be skipped, moving to the end makes the rows come out
    // as zeros.
    if (compression == kCompressionPackBits && !in.skip(f.height * f.channels * 2))
        stream.seek(0, GStream::OriginEnd);
    std::vector<uint8_t> row;
    try {
        row.assign(size_t(rowBytes), 0);
    } catch (const std::bad_alloc&) {
        return kResultNoMemory;
    }
    const DataEnd end(stream);
    for (int plane = 0; plane < planes; ++plane) {
        for (int64_t y = 0; y < f.height; ++y) {
            // Has to be asked for each row in order, even past the end of the data, because
            // drawPreview's callback moves its cursor here.
            const bool wanted = wants(plane, y);
            if (end.reached(stream)) {
                if (!wanted)
                    continue;
                std::memset(row.data(), 0, row.size());
            } else {
                // Unwanted rows are decoded as well: with the length table skipped, the next
                // PackBits row can only be found by reading through this one.
                readRow(stream, compression, row.data(), rowBytes);
            }
            if (wanted)
                take(plane, y, row.data());
        }
    }
    return kResultOk;
}

// A merged row into width 32-bit pixels (alpha untouched): an RGB plane into
// its byte, a palette index through the palette, a bit as black or white.
void mergedRowToPixels(const PsdFile& f, int plane, const uint8_t* row, uint8_t* pixels, int64_t width,
                       const gloader::PreviewFit* fit)
{
    for (int64_t x = 0; x < width; ++x) {
        // With a fit, x counts preview columns and is mapped to a source column; without one, the
        // row is copied one to one.
        const int64_t sx = fit ? fit->sourceColumn(int32_t(x)) : x;
        uint8_t* p = pixels + x * 4;
        if (sx >= f.width) {
            std::memset(p, 0, 4);
            continue;
        }
        if (f.mode == kModeRgb) {
            // Plane 0, red, goes to byte 2 and plane 2, blue, to byte 0. A pixel has its full
            // colour only after all three planes have passed.
            p[2 - plane] = row[sx];
        } else if (f.mode == kModeBitmap) {
            // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted right by 5. A
            // set bit is black.
            const bool set = (row[sx / 8] >> (7 - sx % 8)) & 1;
            p[0] = p[1] = p[2] = set ? 0 : 255;
        } else {
            putPaletteColour(f, row[sx], p);
        }
    }
}

uint8_t drawPreview(GStream& stream, const PsdFile& f, GPreviewRequest& request)
{
    gloader::PreviewFit fit;
    if (!gloader::fitPreview(f.width, f.height, request, fit))
        return kResultBadHeader;
    // Source rows rise with the preview rows, and a preview that is never
    // enlarged shows each source row at most once: one cursor per plane.
    int32_t cursor = 0;
    int currentPlane = 0;
    auto wants = [&](int plane, int64_t y) {
        // Each plane starts again at the top row, so the cursor has to go back as well.
        if (plane != currentPlane) {
            currentPlane = plane;
            cursor = 0;
        }
        while (cursor < fit.height && fit.sourceRow(cursor) < y)
            ++cursor;
        return cursor < fit.height && fit.sourceRow(cursor) == y;
    };
    auto take = [&](int plane, int64_t, const uint8_t* row) {
        // Uses the cursor as wants left it, so take must follow directly on the wants call for the
        // same row.
        mergedRowToPixels(f, plane, row, gloader::previewRow(request, cursor), fit.width, &fit);
    };
    return decodeMerged(stream, f, wants, take);
}

uint8_t readMerged(GStream& stream, const PsdFile& f, GImage& image)
{
    GLayerDesc& canvas = image.layers[0];
    const int64_t pixels = f.width * f.height;
    // Opaque black is the starting state, because the decoder writes only the colour bytes and may
    // stop before writing anything.
    for (int64_t i = 0; i < pixels; ++i) {
        uint8_t* p = canvas.pixels + i * 4;
        p[0] = p[1] = p[2] = 0;
        p[3] = 255;
    }
    const int planes = f.mode == kModeRgb ? 3 : 1;
    if (image.progress)
        image.progress->begin(uint32_t(f.height * planes));
    uint32_t done = 0;
    return decodeMerged(
        stream, f, [](int, int64_t) { return true; },
        [&](int plane, int64_t y, const uint8_t* row) {
            mergedRowToPixels(f, plane, row, canvas.pixels + y * f.width * 4, f.width, nullptr);
            if (image.progress)
                image.progress->step(++done);
        });
}

// The channels of one record into its descriptor.
uint8_t readLayer(GStream& stream, const PsdFile& f, const Record& r, GLayerDesc& layer, GProgressListener* progress)
{
    const int64_t width = r.width();
    const int64_t height = r.height();
    bool hasAlpha = false;
    for (const Channel& c : r.channels)
        hasAlpha = hasAlpha || c.id == -1;
    // With an alpha channel the pixels start transparent and alpha comes from its data; without
    // one nothing sets byte 3 later, so it has to be opaque now.
    for (int64_t i = 0; i < width * height; ++i) {
        uint8_t* p = layer.pixels + i * 4;
        p[0] = p[1] = p[2] = 0;
        p[3] = hasAlpha ? 0 : 255;
    }
    std::vector<uint8_t> row;
    try {
        row.assign(size_t(width), 0);
    } catch (const std::bad_alloc&) {
        return kResultNoMemory;
    }
    if (progress)
        progress->begin(uint32_t(height * int64_t(r.channels.size())));
    uint32_t done = 0;
    const bool palette = isPaletteMode(f.mode);
    for (const Channel& c : r.channels) {
        // Taken before the compression word, because the stored length includes that word.
        const int64_t start = stream.tell();
        // -1 means the channel is skipped. RGB ids 0 to 2 map to bytes 2 to 0, alpha to byte 3; in
        // the palette modes channel 0 sets three bytes at once.
        int slot = -1;  // -2 for a palette index
        if (c.id == -1)
            slot = 3;
        else if (palette && c.id == 0)
            slot = -2;
        else if (!palette && c.id >= 0 && c.id <= 2)
            slot = 2 - c.id;
        if (slot != -1) {
            uint8_t word[2] = {};
            stream.read(word, 2);
            const uint16_t compression = gbytes::getBE16(word);
            // Jumps over the table of 2-byte row lengths; readRow finds the end of each row by
            // itself.
            if (compression == kCompressionPackBits)
                seekTo(stream, int64_t(stream.tell()) + height * 2);
            const DataEnd end(stream);
            for (int64_t y = 0; y < height; ++y) {
                if (end.reached(stream))
                    std::memset(row.data(), 0, row.size());
                else
                    readRow(stream, compression, row.data(), width);
                uint8_t* p = layer.pixels + y * width * 4;
                for (int64_t x = 0; x < width; ++x, p += 4) {
                    if (slot == -2)
                        putPaletteColour(f, row[size_t(x)], p);
                    else
                        p[slot] = row[size_t(x)];
                }
                if (progress)
                    progress->step(++done);
            }
        }
        // Each channel's data end where its stored length says.
        if (!seekTo(stream, start + int64_t(c.length)))
            stream.seek(0, GStream::OriginEnd);
    }
    // Missing channel data are not reported: rows past the end were filled with 0.
    return kResultOk;
}

// Writes with a sticky failure flag, big-endian fields.
class Out {
public:
    explicit Out(GStream& stream) : m_stream(stream) {}
    // Carries on after a failed write, so callers need no check at each field; save looks at the
    // flag once at the end. Large blocks go out in pieces of 2^30 bytes because the stream takes
    // an int.
    void bytes(const void* p, int64_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        while (n > 0) {
            const int chunk = n > (1 << 30) ? (1 << 30) : int(n);
            if (m_stream.write(b, chunk) != chunk)
                m_failed = true;
            b += chunk;
            n -= chunk;
        }
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    void u16(uint16_t v)
    {
        uint8_t b[2];
        gbytes::putBE16(b, v);
        bytes(b, 2);
    }
    void u32(uint32_t v)
    {
        uint8_t b[4];
        gbytes::putBE32(b, v);
        bytes(b, 4);
    }
    int64_t tell() { return m_stream.tell(); }
    void seek(int64_t position)
    {
        if (!seekTo(m_stream, position))
            m_failed = true;
    }
    bool failed() const { return m_failed; }

private:
    GStream& m_stream;
    bool m_failed = false;
};

// PackBits of one row into out; the bytes written. A single byte between two
// runs of two costs two bytes, so the output may reach 4 * count / 3 + 2
// bytes: out has room for count + count / 2 + 2.
int64_t packRow(const uint8_t* row, int64_t count, uint8_t* out)
{
    int64_t i = 0;
    int64_t o = 0;
    while (i < count) {
        int64_t run = 1;
        // A run stops at 128, the longest one count byte can express.
        while (run < 128 && i + run < count && row[i + run] == row[i])
            ++run;
        // Two equal bytes already count as a run. The count byte is 257 - run, 255 down to 129,
        // and so never 128. A A A B C becomes 254 A, then 1 B C.
        if (run >= 2) {
            out[o++] = uint8_t(257 - run);
            out[o++] = row[i];
            i += run;
            continue;
        }
        const int64_t start = i;
        // The first byte is known to differ from its successor or to be the last, so it is taken
        // unchecked. The loop stops before the next equal pair, which the outer loop then writes
        // as a run.
        int64_t taken = 1;
        ++i;
        while (taken < 128 && i < count && !(i + 1 < count && row[i] == row[i + 1])) {
            ++taken;
            ++i;
        }
        // 1 to 128 literal bytes are stored as 0 to 127.
        out[o++] = uint8_t(taken - 1);
        std::memcpy(out + o, row + start, size_t(taken));
        o += taken;
    }
    return o;
}

// Rows of one channel: raw, or PackBits behind a table of row lengths that
// is filled in afterwards. Returns the bytes after the compression word.
template <typename RowOf>
int64_t writeRows(Out& out, bool packBits, int64_t rows, int64_t width, std::vector<uint8_t>& row,
                  std::vector<uint8_t>& packed, RowOf rowOf, GProgressListener* progress, uint32_t& done)
{
    // The caller has already written the compression word. The buffers must suit width: row holds
    // width bytes, packed holds width + width / 2 + 2.
    const int64_t tableAt = out.tell();
    int64_t total = 0;
    std::vector<uint16_t> lengths;
    if (packBits) {
        // Zeros reserve the table's place, since a packed length is known only after its row has
        // been packed.
        lengths.assign(size_t(rows), 0);
        for (int64_t y = 0; y < rows; ++y)
            out.u16(0);
        total += rows * 2;
    }
    for (int64_t y = 0; y < rows; ++y) {
        rowOf(y, row.data());
        if (packBits) {
            const int64_t n = packRow(row.data(), width, packed.data());
            out.bytes(packed.data(), n);
            lengths[size_t(y)] = uint16_t(n);
            total += n;
        } else {
            out.bytes(row.data(), width);
            total += width;
        }
        if (progress)
            progress->step(++done);
    }
    if (packBits) {
        // The end is remembered and restored, so whatever is written next follows the rows and not
        // the table.
        const int64_t end = out.tell();
        out.seek(tableAt);
        for (uint16_t n : lengths)
            out.u16(n);
        out.seek(end);
    }
    // Includes the length table but not the compression word: 10 raw rows of 100 bytes give 1000,
    // and the caller adds 2.
    return total;
}

uint32_t pixelAt(const uint8_t* p)
{
    return gbytes::getLE32(p);
}

}  // namespace

GImageLoaderPSD::GImageLoaderPSD() : GStreamImageLoader(kTraits)
{
    // 0 saves raw rows, any other value PackBits.
    encodeParams.setInt("Compression", 0);
}

uint8_t GImageLoaderPSD::open(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    PsdFile f;
    if (const uint8_t code = readFile(stream, f))
        return code;
    GLayerDescs layers;
    if (const uint8_t code = descriptorsOf(f, layers))
        return code;
    if (const uint8_t code = checkDataFits(stream, f))
        return code;
    // The image is first touched here, after header, records and data size have been accepted, so
    // a refused document leaves it as it was.
    image.pixelFormat = f.pixelFormat;
    image.xResolution = f.xResolution;
    image.yResolution = f.yResolution;
    for (const GLayerDesc& layer : layers)
        image.addLayer(layer);
    if (!preview)
        return kResultOk;
    // The preview comes from the merged picture even when the document has layers, so no blending
    // is needed.
    return drawPreview(stream, f, *preview);
}

uint8_t GImageLoaderPSD::readPixels(GStream& stream, GImage& image)
{
    PsdFile f;
    if (const uint8_t code = readFile(stream, f))
        return code;
    GLayerDescs layers;
    if (const uint8_t code = descriptorsOf(f, layers))
        return code;
    if (const uint8_t code = checkDataFits(stream, f))
        return code;
    // Layers are matched by index, so the descriptors rebuilt from the stream must agree in number
    // and size with those the image holds before any pixel is written.
    if (layers.count() != image.layers.count())
        return kResultBadHeader;
    for (int i = 0; i < layers.count(); ++i) {
        if (gloader::checkReadSize(image, i, layers[i].width, layers[i].height) != kResultOk)
            return kResultBadHeader;
        // The decoders write four bytes a pixel straight into these buffers, so another format or
        // a missing buffer has to be refused.
        if (image.layers[i].pixelFormat != 32 || !image.layers[i].pixels)
            return kResultBadHeader;
    }
    image.xResolution = f.xResolution;
    image.yResolution = f.yResolution;
    if (!f.hasLayers)
        return readMerged(stream, f, image);
    // A canvas that is no record of its own has no data in the file; all zeros make it fully
    // transparent.
    if (f.canvasBelow)
        std::memset(image.layers[0].pixels, 0, size_t(f.width * f.height * 4));
    if (!seekTo(stream, f.channelDataStart))
        return kResultIOError;
    // Counts descriptors, not records. With a separate canvas and the records empty, A, B, layer A
    // goes to descriptor 1 and B to 2.
    int next = f.canvasBelow ? 1 : 0;
    for (const Record& r : f.records) {
        if (r.empty()) {
            // An empty record may still own channel data, at least its compression words, which
            // must be passed to reach the next record.
            int64_t skip = 0;
            for (const Channel& c : r.channels)
                skip += c.length;
            if (!seekTo(stream, int64_t(stream.tell()) + skip))
                stream.seek(0, GStream::OriginEnd);
            continue;
        }
        if (const uint8_t code = readLayer(stream, f, r, image.layers[next++], image.progress))
            return code;
    }
    return kResultOk;
}

uint8_t GImageLoaderPSD::save(GStream& stream, GImage& image)
{
    // The layer count is a signed 16-bit field.
    if (image.layers.count() < 1 || image.layers.count() > INT16_MAX)
        return kResultLayerCount;
    if (image.layers[0].pixelFormat != 32)
        return kResultPixelFormat;
    // All layers are checked before the first byte is written, so a refused image leaves the
    // stream untouched.
    for (const GLayerDesc& layer : image.layers) {
        if (layer.pixelFormat != 32)
            return kResultPixelFormat;
        if (!layer.pixels)
            return kResultNoPixelBuffer;
        if (gloader::checkLayer(layer) != kResultOk)
            return kResultBadHeader;
    }
    int compressionValue = 0;
    if (!encodeParams.getInt("Compression", compressionValue))
        compressionValue = 0;
    // Every value but 0 writes PackBits data, so the word says PackBits.
    const bool packBits = compressionValue != 0;
    // Layer 0 sets the document size and is the ground of the merged picture.
    const GLayerDesc& canvas = image.layers[0];
    const int64_t width = canvas.width;
    const int64_t height = canvas.height;
    // One pair of row buffers serves all layers and the composite, so it is sized for the widest
    // of them.
    int64_t widest = width;
    for (const GLayerDesc& layer : image.layers)
        widest = layer.width > widest ? layer.width : widest;
    std::vector<uint8_t> row;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> composite;
    try {
        row.assign(size_t(widest), 0);
        packed.assign(size_t(widest + widest / 2 + 2), 0);
        composite.assign(size_t(width) * 4, 0);
    } catch (const std::bad_alloc&) {
        return kResultNoMemory;
    }

    Out out(stream);
    out.bytes("8BPS", 4);
    out.u16(1);
    out.bytes("\0\0\0\0\0\0", 6);
    out.u16(3);
    out.u32(uint32_t(height));
    out.u32(uint32_t(width));
    out.u16(8);
    out.u16(kModeRgb);
    out.u32(0);  // colour mode data
    if (image.xResolution != 0) {
        // 4 for the signature, 2 for the id, 2 for the name, 4 for the size and 16 of data make
        // 28.
        out.u32(28);
        out.bytes("8BIM", 4);
        out.u16(kResolutionResource);
        out.u16(0);  // empty name, padded
        out.u32(16);
        // Stored as 16.16 fixed point, 72 as 0x00480000. The two 16-bit fields after it place the
        // vertical value at byte 8, where readFile looks for it.
        out.u32(image.xResolution << 16);
        out.u16(1);
        out.u16(1);
        out.u32(image.yResolution << 16);
        out.u16(1);
        out.u16(1);
    } else {
        out.u32(0);
    }

    // For a single layer this length stays 0, and a reader goes straight on to the merged picture.
    const int64_t sectionAt = out.tell();
    out.u32(0);
    uint32_t done = 0;
    if (image.layers.count() > 1) {
        // The layer info length and the layer count, both filled in once the section is complete.
        out.u32(0);
        out.u16(0);
        // Where each layer's channel length entries stand: alpha (when it has one), red, green, blue.
        std::vector<std::vector<int64_t>> lengthAt(size_t(image.layers.count()));
        // All records come first and all channel data after them, hence two loops over the layers.
        for (int i = 0; i < image.layers.count(); ++i) {
            const GLayerDesc& layer = image.layers[i];
            out.u32(uint32_t(layer.y));
            out.u32(uint32_t(layer.x));
            out.u32(uint32_t(layer.y + layer.height));
            out.u32(uint32_t(layer.x + layer.width));
            // The canvas is stored without alpha and so reads back opaque; the other layers have
            // an alpha channel in front.
            const int channels = i == 0 ? 3 : 4;
            out.u16(uint16_t(channels));
            // Pixels plus the compression word: 10 by 10 gives 102. This is final for raw data and
            // replaced later for PackBits.
            const uint32_t rawLength = uint32_t(int64_t(layer.width) * layer.height + 2);
            for (int c = 0; c < channels; ++c) {
                // Four channels get the ids -1, 0, 1, 2 and three get 0, 1, 2.
                out.u16(uint16_t(int16_t(c - (channels - 3))));
                lengthAt[size_t(i)].push_back(out.tell());
                out.u32(rawLength);
            }
            out.bytes("8BIM", 4);
            out.bytes(keyOfMixOp(layer.mixOp), 4);
            const int transparency = layer.transparency < 0 ? 0 : (layer.transparency > 100 ? 100 : layer.transparency);
            // Transparency 50 gives 50 * 255 / 100 = 127, which descriptorOf turns back into 12850
            // / 255 = 50.
            out.u8(uint8_t((100 - transparency) * 255 / 100));
            out.u8(0);
            out.u8(layer.visible ? 0 : kFlagHidden);
            out.u8(0);
            const int nameLength = layer.name.length() > 255 ? 255 : layer.name.length();
            // Length byte and name together fill a multiple of 4: 5 characters give 7, and 255
            // stay 255, so the 256-byte buffer is enough. The padding counts as part of the name,
            // which is why readRecord stops at the first zero.
            const int padded = ((nameLength + 1 + 3) / 4) * 4 - 1;
            // Mask length 4, blending length 4 and the name's length byte make the 9.
            out.u32(uint32_t(padded + 9));
            out.u32(0);
            out.u32(0);
            out.u8(uint8_t(padded));
            uint8_t name[256] = {};
            if (nameLength > 0)
                std::memcpy(name, layer.name.data(), size_t(nameLength));
            out.bytes(name, padded);
        }
        for (int i = 0; i < image.layers.count(); ++i) {
            const GLayerDesc& layer = image.layers[i];
            const int channels = i == 0 ? 3 : 4;
            if (image.progress)
                image.progress->begin(uint32_t(int64_t(layer.height) * 4));
            done = 0;
            for (int c = 0; c < channels; ++c) {
                // Alpha, red, green, blue: bytes 3, 2, 1 and 0 of the pixels.
                const int byte = channels == 4 ? (c == 0 ? 3 : 3 - c) : 2 - c;
                out.u16(packBits ? kCompressionPackBits : kCompressionRaw);
                const int64_t w = layer.width;
                const int64_t n = writeRows(
                    out, packBits, layer.height, w, row, packed,
                    [&](int64_t y, uint8_t* bytes) {
                        const uint8_t* p = layer.pixels + y * w * 4 + byte;
                        for (int64_t x = 0; x < w; ++x, p += 4)
                            bytes[x] = *p;
                    },
                    image.progress, done);
                // Raw lengths are already right. For PackBits the real one, with 2 for the
                // compression word, goes into the entry remembered when the record was written.
                if (packBits) {
                    const int64_t end = out.tell();
                    out.seek(lengthAt[size_t(i)][size_t(c)]);
                    out.u32(uint32_t(2 + n));
                    out.seek(end);
                }
            }
        }
        const int64_t end = out.tell();
        // The section length leaves out its own 4 bytes, and the layer info length 4 more for
        // itself: 1000 bytes after the first field give 1000 and 996.
        const int64_t n = end - sectionAt - 4;
        out.seek(sectionAt);
        out.u32(uint32_t(n));
        out.u32(uint32_t(n - 4));
        out.u16(uint16_t(image.layers.count()));
        out.seek(end);
    }

    // The merged composite, every layer blended over the canvas where it overlaps it.
    out.u16(packBits ? kCompressionPackBits : kCompressionRaw);
    if (image.progress)
        image.progress->begin(uint32_t(height * 3));
    done = 0;
    // One table covers the rows of all three planes, ahead of any data, so it cannot be written
    // plane by plane.
    const int64_t tableAt = out.tell();
    std::vector<uint16_t> lengths;
    if (packBits) {
        lengths.assign(size_t(height * 3), 0);
        for (int64_t i = 0; i < height * 3; ++i)
            out.u16(0);
    }
    // The planes are stored one after another, so each row is blended again for each plane; in
    // return only one composite row is held in memory.
    for (int plane = 0; plane < 3; ++plane) {
        for (int64_t y = 0; y < height; ++y) {
            std::memcpy(composite.data(), canvas.pixels + y * width * 4, size_t(width) * 4);
            // Goes from the bottom up, because each layer mixes with the result of those below it.
            for (int i = 1; i < image.layers.count(); ++i) {
                const GLayerDesc& layer = image.layers[i];
                const int64_t ly = y - layer.y;
                if (ly < 0 || ly >= layer.height)
                    continue;
                const uint8_t* src = layer.pixels + ly * layer.width * 4;
                for (int64_t lx = 0; lx < layer.width; ++lx) {
                    // Columns outside the canvas are dropped: with layer.x at -5 the first five
                    // source pixels are skipped.
                    const int64_t cx = layer.x + lx;
                    if (cx < 0 || cx >= width)
                        continue;
                    uint8_t* c = composite.data() + cx * 4;
                    gbytes::putLE32(c, mixColors(pixelAt(c), pixelAt(src + lx * 4), layer.mixOp, layer.transparency));
                }
            }
            // Plane 0 takes byte 2, red, and plane 2 takes byte 0, blue.
            for (int64_t x = 0; x < width; ++x)
                row[size_t(x)] = composite[size_t(x * 4 + 2 - plane)];
            if (packBits) {
                const int64_t n = packRow(row.data(), width, packed.data());
                out.bytes(packed.data(), n);
                // Rows are numbered through all planes: with a height of 100, row 5 of plane 2 is
                // entry 205.
                lengths[size_t(plane * height + y)] = uint16_t(n);
            } else {
                out.bytes(row.data(), width);
            }
            if (image.progress)
                image.progress->step(++done);
        }
    }
    if (packBits) {
        const int64_t end = out.tell();
        out.seek(tableAt);
        for (uint16_t n : lengths)
            out.u16(n);
        out.seek(end);
    }
    // The flag gathers failed writes and seeks from the whole save; by then the stream may hold a
    // partial document.
    return out.failed() ? kResultIOError : kResultOk;
}
