#include "GifCodec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "GCxImageLoader.h"
#include "GFileStream.h"
#include "GLoaderUtil.h"
#include "PlatWinTypes.h"

namespace gifcodec {

namespace {

// ---- reading ------------------------------------------------------------

int readFromStream(GifFileType* gif, GifByteType* buffer, int n)
{
    return static_cast<GStream*>(gif->UserData)->read(buffer, n);
}

class GifReader {
public:
    explicit GifReader(GifFileType* gif) : m_gif(gif) {}
    ~GifReader()
    {
        int error = 0;
        DGifCloseFile(m_gif, &error);
    }
    GifReader(const GifReader&) = delete;
    GifReader& operator=(const GifReader&) = delete;
    GifFileType* operator->() const { return m_gif; }
    GifFileType* get() const { return m_gif; }

private:
    GifFileType* m_gif;
};

bool fail(GCxRaster& raster, const GString& what)
{
    raster.release();
    raster.errorText = GString("GIF: ") + what;
    return false;
}

bool failForMemory(GCxRaster& raster, const GString& what)
{
    fail(raster, what);
    raster.outOfMemory = true;
    return false;
}

GString gifError(const GifFileType* gif)
{
    const char* text = GifErrorString(gif->Error);
    return text ? GString(text) : GString().format("giflib error %d", gif->Error);
}

bool skipExtension(GifFileType* gif)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// The frame the image descriptor just read announces. Every code of the
// LZW data is at least one bit and stands for at most 4096 pixels, which
// bounds the frame by the bytes left before anything is allocated.
bool readFrame(GifFileType* gif, int64_t bytesLeft, GCxRaster& raster)
{
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount < 1)
        return fail(raster, "the frame has no colour table");
    const int64_t width = desc.Width;
    const int64_t height = desc.Height;
    const GString size = GString().format("%lld x %lld", (long long)width, (long long)height);
    if (gloader::checkDimensions(width, height) != kResultOk)
        return fail(raster, "frame size " + size + " out of range");
    if (bytesLeft >= 0 && width * height > bytesLeft * 8 * 4096)
        return fail(raster, "a frame of " + size + " pixels cannot be coded in the bytes left");
    if (!raster.allocate(uint32_t(width), uint32_t(height)))
        return failForMemory(raster, "no memory for a frame of " + size + " pixels");

    // Indices past the table show black.
    uint8_t colours[256 * 4] = {};
    const int count = map->ColorCount < 256 ? map->ColorCount : 256;
    for (int i = 0; i < count; ++i) {
        colours[i * 4 + 0] = map->Colors[i].Blue;
        colours[i * 4 + 1] = map->Colors[i].Green;
        colours[i * 4 + 2] = map->Colors[i].Red;
    }
    std::unique_ptr<GifPixelType[]> line(new (std::nothrow) GifPixelType[std::size_t(width)]);
    if (!line)
        return failForMemory(raster, "no memory for a row");

    // Interlaced frames store rows 0, 8, 16 ..., then 4, 12 ..., then 2, 6 ..., then the odd ones.
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int64_t step = desc.Interlace ? kStep[pass] : 1;
        for (int64_t y = desc.Interlace ? kStart[pass] : 0; y < height; y += step) {
            if (DGifGetLine(gif, line.get(), int(width)) == GIF_ERROR)
                return fail(raster, gifError(gif));
            uint8_t* row = raster.pixels() + y * width * 4;
            for (int64_t x = 0; x < width; ++x)
                std::memcpy(row + x * 4, colours + line[std::size_t(x)] * 4, 4);
        }
    }
    raster.bitsPerPixel = map->ColorCount <= 2 ? 1 : (map->ColorCount <= 16 ? 4 : 8);
    raster.xResolution = 0;
    raster.yResolution = 0;
    raster.errorText = GString();
    return true;
}

// ---- error diffusion ----------------------------------------------------

// The first palette entry nearest to a colour (the squared distances, the
// lowest index among equals), over channels held as 32-bit columns.
struct PaletteColumns {
    alignas(32) int32_t red[256];
    alignas(32) int32_t green[256];
    alignas(32) int32_t blue[256];
};

uint8_t nearestPlain(const PaletteColumns& p, int red, int green, int blue)
{
    int32_t best = INT32_MAX;
    uint8_t index = 0;
    for (int i = 0; i < 256; ++i) {
        const int32_t dr = red - p.red[i], dg = green - p.green[i], db = blue - p.blue[i];
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = uint8_t(i);
        }
    }
    return index;
}

#if defined(__x86_64__)
// Eight entries a step: each lane keeps the first minimum of its entries
// (i = lane mod 8), and the lanes' minima are then taken lowest index first.
__attribute__((target("avx2"))) uint8_t nearestAvx2(const PaletteColumns& p, int red, int green, int blue)
{
    const __m256i r = _mm256_set1_epi32(red), g = _mm256_set1_epi32(green), b = _mm256_set1_epi32(blue);
    __m256i best = _mm256_set1_epi32(INT32_MAX);
    __m256i bestIndex = _mm256_setzero_si256();
    __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i eight = _mm256_set1_epi32(8);
    for (int i = 0; i < 256; i += 8) {
        const __m256i dr = _mm256_sub_epi32(r, _mm256_load_si256(reinterpret_cast<const __m256i*>(p.red + i)));
        const __m256i dg = _mm256_sub_epi32(g, _mm256_load_si256(reinterpret_cast<const __m256i*>(p.green + i)));
        const __m256i db = _mm256_sub_epi32(b, _mm256_load_si256(reinterpret_cast<const __m256i*>(p.blue + i)));
        const __m256i d = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(dr, dr), _mm256_mullo_epi32(dg, dg)),
                                           _mm256_mullo_epi32(db, db));
        const __m256i less = _mm256_cmpgt_epi32(best, d);
        best = _mm256_blendv_epi8(best, d, less);
        bestIndex = _mm256_blendv_epi8(bestIndex, index, less);
        index = _mm256_add_epi32(index, eight);
    }
    alignas(32) int32_t distances[8], indices[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(distances), best);
    _mm256_store_si256(reinterpret_cast<__m256i*>(indices), bestIndex);
    int32_t d = distances[0], at = indices[0];
    for (int k = 1; k < 8; ++k)
        if (distances[k] < d || (distances[k] == d && indices[k] < at)) {
            d = distances[k];
            at = indices[k];
        }
    return uint8_t(at);
}
#endif

// The nearest palette entry of a colour, remembered in a table hashed by the
// top five bits of each channel and tagged with the full colour.
class NearestEntry {
public:
    explicit NearestEntry(const RGBQUAD* palette) : m_tags(kSize, 0), m_entries(kSize, 0)
    {
        for (int i = 0; i < 256; ++i) {
            m_columns.red[i] = palette[i].rgbRed;
            m_columns.green[i] = palette[i].rgbGreen;
            m_columns.blue[i] = palette[i].rgbBlue;
        }
#if defined(__x86_64__)
        m_avx2 = __builtin_cpu_supports("avx2");
#endif
    }

    uint8_t operator()(int red, int green, int blue)
    {
        const uint32_t colour = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
        const uint32_t slot = (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3);
        if (m_tags[slot] == (colour | kValid))
            return m_entries[slot];
#if defined(__x86_64__)
        const uint8_t index = m_avx2 ? nearestAvx2(m_columns, red, green, blue)
                                     : nearestPlain(m_columns, red, green, blue);
#else
        const uint8_t index = nearestPlain(m_columns, red, green, blue);
#endif
        m_tags[slot] = colour | kValid;
        m_entries[slot] = index;
        return index;
    }

private:
    static constexpr uint32_t kSize = 32768;
    static constexpr uint32_t kValid = 1u << 24;
    PaletteColumns m_columns;
    bool m_avx2 = false;
    std::vector<uint32_t> m_tags;
    std::vector<uint8_t> m_entries;
};

// Sixteenths of an error, rounded half away from zero.
int sixteenths(int32_t value)
{
    return value >= 0 ? (value + 8) / 16 : -((-value + 8) / 16);
}

// ---- coding -------------------------------------------------------------

// The data sub-blocks: a length byte, then up to 255 bytes.
class BlockWriter {
public:
    explicit BlockWriter(GStream& out) : m_out(out) {}
    void byte(uint8_t value)
    {
        m_block[1 + m_count++] = value;
        if (m_count == 255)
            flush();
    }
    void flush()
    {
        if (m_count == 0)
            return;
        m_block[0] = uint8_t(m_count);
        m_ok = m_ok && m_out.write(m_block, m_count + 1) == m_count + 1;
        m_count = 0;
    }
    bool ok() const { return m_ok; }

private:
    GStream& m_out;
    uint8_t m_block[256];
    int m_count = 0;
    bool m_ok = true;
};

// Packs codes least significant bit first and follows the decoder's table as
// every GIF decoder keeps it: after a clear code the table ends at the end
// code; every further code but the first after a clear adds one entry; the
// code size grows by one bit once the next entry no longer fits it, up to 12.
class CodeWriter {
public:
    static constexpr uint32_t kTableSize = 4096;

    CodeWriter(BlockWriter& blocks, int minCodeSize)
        : m_blocks(blocks), m_minCodeSize(minCodeSize), m_clearCode(1u << minCodeSize),
          m_endCode(m_clearCode + 1)
    {
        m_width = minCodeSize + 1;
    }

    void clear()
    {
        put(m_clearCode);
        m_width = m_minCodeSize + 1;
        m_next = m_endCode + 1;
        m_fresh = true;
    }
    // The entry the decoder adds on reading this code, or -1.
    int32_t code(uint32_t value)
    {
        put(value);
        int32_t added = -1;
        if (m_fresh)
            m_fresh = false;
        else if (m_next < kTableSize)
            added = int32_t(m_next++);
        if (m_next >= (1u << m_width) && m_width < 12)
            ++m_width;
        return added;
    }
    void finish()
    {
        put(m_endCode);
        if (m_bits > 0)
            m_blocks.byte(uint8_t(m_accumulator));
        m_accumulator = 0;
        m_bits = 0;
        m_blocks.flush();
    }

    uint32_t next() const { return m_next; }
    int width() const { return m_width; }
    uint32_t endCode() const { return m_endCode; }

private:
    void put(uint32_t value)
    {
        m_accumulator |= value << m_bits;
        m_bits += m_width;
        while (m_bits >= 8) {
            m_blocks.byte(uint8_t(m_accumulator));
            m_accumulator >>= 8;
            m_bits -= 8;
        }
    }

    BlockWriter& m_blocks;
    int m_minCodeSize;
    uint32_t m_clearCode;
    uint32_t m_endCode;
    int m_width;
    uint32_t m_next = 0;
    bool m_fresh = true;
    uint32_t m_accumulator = 0;
    int m_bits = 0;
};

constexpr int kMinCodeSize = 8;

// Every pixel a literal. After the clear code the decoder's table grows by
// one entry a code from the second on; the clear code comes before the
// entry that would need a tenth bit.
void codeLiterals(CodeWriter& codes, const uint8_t* indices, int64_t count)
{
    const int64_t literalsPerClear = (int64_t(1) << (kMinCodeSize + 1)) - (codes.endCode() + 1);
    codes.clear();
    int64_t sinceClear = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (sinceClear == literalsPerClear) {
            codes.clear();
            sinceClear = 0;
        }
        codes.code(indices[i]);
        ++sinceClear;
    }
    codes.finish();
}

// Runs of one index. Codes are only literals and the entries the decoder
// made itself: reading code k after code j adds "j's pixels, then k's first
// pixel", which is a run one longer than j's when j and k hold the same
// index. Each run is coded greedily with the longest such entry that fits;
// a clear code starts over before the table fills.
void codeRuns(CodeWriter& codes, const uint8_t* indices, int64_t count)
{
    constexpr uint32_t kMaxRun = CodeWriter::kTableSize;
    std::vector<uint16_t> runCode(256 * std::size_t(kMaxRun + 1), 0);  // 0: no entry
    std::vector<uint32_t> used;
    uint32_t longest[256] = {};
    int prevIndex = -1;
    uint32_t prevLength = 0;
    auto reset = [&] {
        for (uint32_t slot : used)
            runCode[slot] = 0;
        used.clear();
        std::memset(longest, 0, sizeof longest);
        prevIndex = -1;
        prevLength = 0;
        codes.clear();
    };
    reset();
    for (int64_t i = 0; i < count;) {
        const uint8_t index = indices[i];
        int64_t run = 1;
        while (i + run < count && indices[i + run] == index)
            ++run;
        i += run;
        while (run > 0) {
            uint32_t length = 1;
            uint32_t code = index;
            for (uint32_t l = uint32_t(run < int64_t(longest[index]) ? run : longest[index]); l >= 2; --l) {
                const uint16_t entry = runCode[std::size_t(index) * (kMaxRun + 1) + l];
                if (entry) {
                    length = l;
                    code = entry;
                    break;
                }
            }
            const int32_t added = codes.code(code);
            if (added >= 0 && prevIndex == index && prevLength + 1 <= kMaxRun) {
                const uint32_t slot = uint32_t(index) * (kMaxRun + 1) + prevLength + 1;
                if (!runCode[slot])
                    used.push_back(slot);
                runCode[slot] = uint16_t(added);
                if (prevLength + 1 > longest[index])
                    longest[index] = prevLength + 1;
            }
            prevIndex = index;
            prevLength = length;
            run -= length;
            if (codes.next() >= CodeWriter::kTableSize - 2)
                reset();
        }
    }
    codes.finish();
}

// LZW with a hash of (prefix code, pixel) to code, a clear code when the
// table is about to fill.
void codeLzw(CodeWriter& codes, const uint8_t* indices, int64_t count)
{
    constexpr uint32_t kHashSize = 8192;
    constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    std::vector<uint32_t> table(kHashSize, kEmpty);  // key << 12 | code
    auto slotOf = [](uint32_t key) { return ((key >> 12) ^ key) & (kHashSize - 1); };
    codes.clear();
    uint32_t nextCode = codes.endCode() + 1;
    uint32_t prefix = indices[0];
    for (int64_t i = 1; i < count; ++i) {
        const uint32_t pixel = indices[i];
        const uint32_t key = prefix << 8 | pixel;
        uint32_t slot = slotOf(key);
        bool found = false;
        while (table[slot] != kEmpty) {
            if (table[slot] >> 12 == key) {
                prefix = table[slot] & 0xFFF;
                found = true;
                break;
            }
            slot = (slot + 1) & (kHashSize - 1);
        }
        if (found)
            continue;
        codes.code(prefix);
        if (nextCode >= CodeWriter::kTableSize - 1) {
            codes.clear();
            std::fill(table.begin(), table.end(), kEmpty);
            nextCode = codes.endCode() + 1;
        } else {
            table[slot] = key << 12 | nextCode++;
        }
        prefix = pixel;
    }
    codes.code(prefix);
    codes.finish();
}

void put16(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

}  // namespace

bool decodeFile(const GString& path, GCxRaster& raster)
{
    std::unique_ptr<GFileStream> stream;
    try {
        stream.reset(new GFileStream(path, GFileStream::OpenExisting, GStream::AccessRead));
    } catch (...) {
        return fail(raster, "the file cannot be opened");
    }
    int error = 0;
    GifFileType* opened = DGifOpen(stream.get(), readFromStream, &error);
    if (!opened) {
        const char* text = GifErrorString(error);
        return fail(raster, text ? text : "not a GIF file");
    }
    GifReader gif(opened);
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return fail(raster, gifError(gif.get()));
        if (type == EXTENSION_RECORD_TYPE) {
            if (!skipExtension(gif.get()))
                return fail(raster, gifError(gif.get()));
            continue;
        }
        if (type == TERMINATE_RECORD_TYPE)
            return fail(raster, "the file holds no image");
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return fail(raster, gifError(gif.get()));
        return readFrame(gif.get(), stream->bytesLeft(), raster);
    }
}

bool ditherToPalette(const uint8_t* pixels, uint32_t width, uint32_t height, const RGBQUAD* palette,
                     uint8_t* indices)
{
    // Errors in sixteenths per channel (blue, green, red), one column of
    // margin on either side.
    std::vector<int32_t> current;
    std::vector<int32_t> below;
    try {
        current.assign((std::size_t(width) + 2) * 3, 0);
        below.assign((std::size_t(width) + 2) * 3, 0);
        NearestEntry nearest(palette);
        for (uint32_t y = 0; y < height; ++y) {
            current.swap(below);
            std::fill(below.begin(), below.end(), 0);
            const uint8_t* row = pixels + int64_t(y) * width * 4;
            uint8_t* out = indices + int64_t(y) * width;
            for (uint32_t x = 0; x < width; ++x) {
                int value[3];
                for (int c = 0; c < 3; ++c) {
                    const int v = row[x * 4 + c] + sixteenths(current[(x + 1) * 3 + c]);
                    value[c] = v < 0 ? 0 : (v > 255 ? 255 : v);
                }
                const uint8_t index = nearest(value[2], value[1], value[0]);
                out[x] = index;
                const int chosen[3] = {palette[index].rgbBlue, palette[index].rgbGreen, palette[index].rgbRed};
                for (int c = 0; c < 3; ++c) {
                    const int32_t e = value[c] - chosen[c];
                    current[(x + 2) * 3 + c] += e * 7;
                    below[x * 3 + c] += e * 3;
                    below[(x + 1) * 3 + c] += e * 5;
                    below[(x + 2) * 3 + c] += e;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool encode(GStream& out, const uint8_t* indices, uint32_t width, uint32_t height, const RGBQUAD* palette,
            int coding)
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return false;
    // Header, logical screen (global table of 256 entries, 8 bits of colour
    // resolution), the table, the image descriptor at (0, 0), the minimum code size.
    uint8_t head[13 + 256 * 3 + 10 + 1];
    std::memcpy(head, "GIF89a", 6);
    put16(head + 6, width);
    put16(head + 8, height);
    head[10] = 0xF7;
    head[11] = 0;
    head[12] = 0;
    for (int i = 0; i < 256; ++i) {
        head[13 + i * 3 + 0] = palette[i].rgbRed;
        head[13 + i * 3 + 1] = palette[i].rgbGreen;
        head[13 + i * 3 + 2] = palette[i].rgbBlue;
    }
    uint8_t* desc = head + 13 + 256 * 3;
    desc[0] = 0x2C;
    put16(desc + 1, 0);
    put16(desc + 3, 0);
    put16(desc + 5, width);
    put16(desc + 7, height);
    desc[9] = 0;
    desc[10] = kMinCodeSize;
    if (out.write(head, int(sizeof head)) != int(sizeof head))
        return false;

    BlockWriter blocks(out);
    CodeWriter codes(blocks, kMinCodeSize);
    const int64_t count = int64_t(width) * height;
    try {
        if (coding == kCodingNone)
            codeLiterals(codes, indices, count);
        else if (coding == kCodingRle)
            codeRuns(codes, indices, count);
        else
            codeLzw(codes, indices, count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint8_t tail[2] = {0x00, 0x3B};  // block terminator, trailer
    return blocks.ok() && out.write(tail, 2) == 2;
}

}  // namespace gifcodec
