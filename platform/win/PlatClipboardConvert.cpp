// Clipboard data for other programs and from them: DIBs, PNG, BMP and JPEG
// files, text and URI lists.

#include "PlatClipboardConvert.h"

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "PlatBitmap.h"

namespace plat::clipconvert {
namespace {

// Converts between packed DIBs and picture files, and turns byte text and URI lists into UTF-8 and
// file names, from one buffer to another with no state kept between calls. Outgoing pictures pass
// through readDibRows, which checks the header and hands back a view of the rows, before dibToPng
// or dibToBmpFile writes its file. Incoming pictures are measured first; makeDib then lays down a
// 40-byte header and zeroed rows, which the decoder or a copy loop fills in place. Each picture
// converter clears its output before it looks at its input.
constexpr std::size_t kDibHeader = 40;
constexpr std::size_t kFileHeader = 14;

// Assembles the value byte by byte, so p needs no alignment and the host's byte order does not
// matter: 28 00 00 00 gives 40.
uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The reverse of get32. Negative numbers pass through as two's complement, so a height of -2 is
// stored as FE FF FF FF.
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// A packed 32-bit top-down DIB of width x height with its pixels zeroed;
// false when the size is refused.
bool makeDib(int64_t width, int64_t height, std::vector<uint8_t>& dib)
{
    // The order counts: with both sides held to INT32_MAX first, the product stays below 2^62 and
    // cannot overflow before it is compared with kMaxPixels.
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX || width * height > kMaxPixels)
        return false;
    // A 2 x 3 picture takes 40 + 24 = 64 bytes. The zeros also fill the header fields not set
    // below, so the compression reads as BI_RGB and no colour table is announced.
    dib.assign(kDibHeader + std::size_t(width * height * 4), 0);
    put32(dib.data(), uint32_t(kDibHeader));
    put32(dib.data() + 4, uint32_t(width));
    // A negative height marks the top row as stored first. Height is at most INT32_MAX here, so
    // the negation cannot overflow.
    put32(dib.data() + 8, uint32_t(-int32_t(height)));
    put16(dib.data() + 12, 1);
    put16(dib.data() + 14, 32);
    return true;
}

// The rows of a 24- or 32-bit packed DIB, read where the header says they
// are and checked against the bytes there.
struct DibRows {
    int32_t width = 0;
    int32_t height = 0;
    bool topDown = false;
    int bitCount = 0;
    // Points into the caller's buffer, so the view is good only while that buffer lives unchanged.
    const uint8_t* bits = nullptr;
    // Bytes from one stored row to the next, padding included.
    std::size_t stride = 0;

    const uint8_t* row(int32_t y) const
    {
        // Bottom-up DIBs store the last row first: with height 3, y = 0 reads stored row 2. The
        // caller keeps y within 0 to height - 1; nothing checks it here.
        const int32_t stored = topDown ? y : height - 1 - y;
        return bits + std::size_t(stored) * stride;
    }
};

// Lets readPackedDib find the pixels, then narrows the result to the layouts whose bytes lie as
// blue, green, red, and an optional fourth. The callers index rows without further checks, so the
// bounds test at the end must hold for every row.
bool readDibRows(const uint8_t* dib, std::size_t size, DibRows& rows)
{
    PackedDib packed;
    if (!dib || !readPackedDib(dib, size, packed) || (packed.bitCount != 24 && packed.bitCount != 32))
        return false;
    // Read from the bytes: a DIB behind a BMP file's header lies unaligned.
    const uint32_t compression = get32(dib + 16);
    if (compression == BI_BITFIELDS) {
        // Only the masks that say what the uncompressed bytes say.
        const uint8_t* masks = dib + kDibHeader;
        // Red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7 put blue first in memory, the
        // order the copy loops rely on.
        if (get32(masks) != 0x00FF0000 || get32(masks + 4) != 0x0000FF00 || get32(masks + 8) != 0x000000FF)
            return false;
    } else if (compression != BI_RGB) {
        return false;
    }
    rows.width = packed.width;
    rows.height = packed.height;
    rows.topDown = packed.topDown;
    rows.bitCount = packed.bitCount;
    rows.bits = packed.bits;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so
    // 12 bytes for 9 of colour. The 64-bit product keeps a large width from overflowing.
    rows.stride = std::size_t((int64_t(packed.width) * packed.bitCount + 31) / 32 * 4);
    // The drawing layer checked the rows against the bytes; so does this.
    return uint64_t(packed.bits - dib) + uint64_t(rows.stride) * uint64_t(rows.height) <= size &&
           int64_t(rows.width) * rows.height <= kMaxPixels;
}

// --- JPEG, behind a jump back from the library's errors -----------------------

struct JpegError {
    // Has to stay the first member: jpegFail turns the library's pointer to it back into a pointer
    // to the whole JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// The library requires that its error exit does not return, and its default one ends the process.
// This one jumps back to the setjmp in jpegRun.
void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Drops warnings and trace messages, so a picture that only draws warnings still converts.
void jpegQuiet(j_common_ptr, int) {}

// The picture's size, or its pixels as B, G, R, 255 into out (width x height
// x 4 bytes) when out is given. No C++ object lives in these frames, so the
// jump leaves nothing behind.
bool jpegRun(const uint8_t* data, std::size_t size, int64_t* width, int64_t* height, uint8_t* out,
             unsigned char* row)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    error.mgr.emit_message = jpegQuiet;
    // Returns 0 when set and 1 when jpegFail jumps back. It has to be armed before the first
    // library call that can fail, else the jump would have no target.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Greyscale and YCbCr files come out as three bytes per pixel too; a conversion the library
    // lacks ends in jpegFail.
    info.out_color_space = JCS_RGB;
    if (!out) {
        jpeg_calc_output_dimensions(&info);
        *width = info.output_width;
        *height = info.output_height;
        jpeg_destroy_decompress(&info);
        return true;
    }
    jpeg_start_decompress(&info);
    // This pass reads the header afresh, while out and row were sized by the earlier one. Another
    // size, or more than three components, would write past their ends.
    if (int64_t(info.output_width) != *width || int64_t(info.output_height) != *height ||
        info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which advances output_scanline.
        const int64_t y = info.output_scanline;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        uint8_t* to = out + y * *width * 4;
        for (int64_t x = 0; x < *width; ++x) {
            // The library delivers red first, a DIB wants blue first.
            to[x * 4] = row[x * 3 + 2];
            to[x * 4 + 1] = row[x * 3 + 1];
            to[x * 4 + 2] = row[x * 3];
            to[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// CP1252's characters at 0x80 to 0x9F; 0 where it has none.
const uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Writes at most three bytes, enough for its callers, whose largest code is 0xFFFD. The euro sign
// 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at p (shortest form, no
// surrogates, at most U+10FFFF); 0 for none.
std::size_t utf8Length(const uint8_t* p, std::size_t left)
{
    // Reads a byte before any length test, so left must be at least 1.
    const uint8_t c = p[0];
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    uint32_t code = 0;
    // C0 and C1 are left out because they could only start overlong forms. That is why two-byte
    // sequences need no check at the end.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as none, which also keeps the loop below
    // inside the buffer.
    if (n > left)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    // E0 80 80 would decode to 0, which has a shorter form, and ED A0 80 to the surrogate D800;
    // both are refused here.
    if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

// The length of the text before its first NUL: all of size when there is none, 0 for a null
// pointer.
std::size_t untilNul(const uint8_t* text, std::size_t size)
{
    const void* nul = text ? std::memchr(text, 0, size) : nullptr;
    return nul ? std::size_t(static_cast<const uint8_t*>(nul) - text) : (text ? size : 0);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded; false for a broken escape or a NUL.
bool percentDecode(const std::string& in, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\0')
            return false;  // a file name holds no NUL, escaped or not
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both digits must be there: in "/a%4" the sign is at 2 and 2 + 2 reaches the size 4, so
        // the name is refused.
        if (i + 2 >= in.size())
            return false;
        const int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return false;
        out += char(hi << 4 | lo);
        // Steps over the digits, so what was decoded is not decoded again: "%2541" gives "%41",
        // not "A".
        i += 2;
    }
    return true;
}

// Changes only A to Z, whatever the locale, which suits comparing URI schemes and host names.
std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

bool dibToPng(const uint8_t* dib, std::size_t size, std::vector<uint8_t>& png)
{
    png.clear();
    DibRows rows;
    if (!readDibRows(dib, size, rows))
        return false;
    const std::size_t w = std::size_t(rows.width), h = std::size_t(rows.height);
    // One alpha byte that is not 0 makes the whole PNG RGBA. If all are 0 the fourth byte is taken
    // as unused; writing it out would make the picture fully transparent.
    bool alpha = false;
    if (rows.bitCount == 32)
        for (int32_t y = 0; y < rows.height && !alpha; ++y) {
            const uint8_t* r = rows.row(y);
            for (std::size_t x = 0; x < w; ++x)
                if (r[x * 4 + 3]) {
                    alpha = true;
                    break;
                }
        }
    const std::size_t channels = alpha ? 4 : 3;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(w * h * channels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Source and target steps differ on their own: a 32-bit DIB without alpha reads four bytes per
    // pixel and writes three.
    const std::size_t from = std::size_t(rows.bitCount / 8);
    for (int32_t y = 0; y < rows.height; ++y) {
        const uint8_t* r = rows.row(y);
        uint8_t* to = pixels.data() + std::size_t(y) * w * channels;
        for (std::size_t x = 0; x < w; ++x, r += from, to += channels) {
            to[0] = r[2];
            to[1] = r[1];
            to[2] = r[0];
            if (alpha)
                to[3] = r[3];
        }
    }
    png_image image;
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    image.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t bytes = 0;
    // With no buffer this call only measures the file; the second one below writes it. The row
    // stride of 0 means rows without padding, as pixels has them.
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, pixels.data(), 0, nullptr) || bytes == 0)
        return false;
    try {
        png.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!png_image_write_to_memory(&image, png.data(), &bytes, 0, pixels.data(), 0, nullptr)) {
        png.clear();
        return false;
    }
    png.resize(bytes);
    return true;
}

bool dibToBmpFile(const uint8_t* dib, std::size_t size, std::vector<uint8_t>& bmp)
{
    bmp.clear();
    DibRows rows;
    // The file header stores the total size in 32 bits, so the DIB and the 14 bytes before it must
    // fit together.
    if (!readDibRows(dib, size, rows) || size > UINT32_MAX - kFileHeader)
        return false;
    const std::size_t bitsAt = std::size_t(rows.bits - dib);
    bmp.resize(kFileHeader + size);
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(bmp.data() + 2, uint32_t(kFileHeader + size));
    // Where the pixels start, counted from the file's beginning: 54 when they follow a 40-byte
    // header directly. Bytes 6 to 9, the reserved ones, keep the zeros from resize.
    put32(bmp.data() + 10, uint32_t(kFileHeader + bitsAt));
    std::memcpy(bmp.data() + kFileHeader, dib, size);
    return true;
}

bool pngToDib(const uint8_t* data, std::size_t size, std::vector<uint8_t>& dib)
{
    dib.clear();
    if (!data || size < 8)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    // Set between the two reads, it makes libpng convert whatever the file holds to blue, green,
    // red, alpha; pixels without alpha get 255.
    image.format = PNG_FORMAT_BGRA;
    bool made = false;
    try {
        made = makeDib(image.width, image.height, dib);
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (!made) {
        // The begun read holds memory of the library until it is finished or freed, so leaving
        // early has to free it.
        png_image_free(&image);
        dib.clear();
        return false;
    }
    // Into the rows after the header, top row first; the colour values as
    // the file stores them, not multiplied by alpha.
    if (!png_image_finish_read(&image, nullptr, dib.data() + kDibHeader, 0, nullptr)) {
        png_image_free(&image);
        dib.clear();
        return false;
    }
    return true;
}

bool bmpFileToDib(const uint8_t* data, std::size_t size, std::vector<uint8_t>& dib)
{
    dib.clear();
    if (!data || size < kFileHeader + kDibHeader || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint8_t* packed = data + kFileHeader;
    const std::size_t packedSize = size - kFileHeader;
    const uint32_t offBits = get32(data + 10);
    DibRows rows;
    // The header's offset counts from the file's start, hence the added 14. A file with a gap
    // before its pixels fails this test and is refused.
    if (readDibRows(packed, packedSize, rows) && uint64_t(rows.bits - packed) + kFileHeader == offBits) {
        // Rows where a packed DIB has them: any row order, 24 or 32 bits,
        // become the 32-bit top-down rows with alpha 255.
        try {
            if (!makeDib(rows.width, rows.height, dib))
                return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        const std::size_t from = std::size_t(rows.bitCount / 8);
        for (int32_t y = 0; y < rows.height; ++y) {
            const uint8_t* r = rows.row(y);
            uint8_t* to = dib.data() + kDibHeader + std::size_t(y) * std::size_t(rows.width) * 4;
            for (int32_t x = 0; x < rows.width; ++x, r += from, to += 4) {
                to[0] = r[0];
                to[1] = r[1];
                to[2] = r[2];
                // The fourth byte of a 32-bit BMP is ignored, whatever it holds.
                to[3] = 255;
            }
        }
        return true;
    }
    return false;
}

bool jpegToDib(const uint8_t* data, std::size_t size, std::vector<uint8_t>& dib)
{
    dib.clear();
    // FF D8 is the marker every JPEG stream starts with.
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    int64_t width = 0, height = 0;
    // The first of two runs over the same bytes: this one only gets the size, the second fills the
    // rows makeDib has prepared.
    if (!jpegRun(data, size, &width, &height, nullptr, nullptr))
        return false;
    std::vector<unsigned char> row;
    try {
        if (!makeDib(width, height, dib))
            return false;
        // The work row is owned here and not in jpegRun, where a jump out of the library would
        // skip its destructor.
        row.resize(std::size_t(width) * 3);
    } catch (const std::bad_alloc&) {
        dib.clear();
        return false;
    }
    if (!jpegRun(data, size, &width, &height, dib.data() + kDibHeader, row.data())) {
        // A picture that breaks off midway has already filled some rows; none of them are handed
        // out.
        dib.clear();
        return false;
    }
    return true;
}

std::string textToUtf8(const uint8_t* text, std::size_t size)
{
    const std::size_t n = untilNul(text, size);
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n;) {
        // Tried anew at every position, so valid UTF-8 and stray bytes can mix. Only the one
        // failing byte is reinterpreted: E9 before a "t" becomes C3 A9 and the "t" is read
        // normally.
        const std::size_t length = utf8Length(text + i, n - i);
        if (length) {
            out.append(reinterpret_cast<const char*>(text + i), length);
            i += length;
            continue;
        }
        const uint8_t c = text[i++];
        // Bytes from 0xA0 up have the same code in CP1252 as in Unicode. Bytes below 0x80 never
        // get here, as utf8Length accepts them.
        const uint32_t code = c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : c;
        // The table's five empty places, 0x81 for one, become the replacement character.
        appendUtf8(out, code ? code : 0xFFFD);
    }
    return out;
}

// Each ISO 8859-1 byte is its own Unicode code point, so no table is needed.
std::string latin1ToUtf8(const uint8_t* text, std::size_t size)
{
    const std::size_t n = untilNul(text, size);
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        appendUtf8(out, text[i]);
    return out;
}

std::vector<std::string> filesOfUriList(const std::string& uriList)
{
    std::vector<std::string> files;
    // The zeros and the size passed below, one short, keep the name terminated even when it is
    // cut. If the call fails the name is empty, and only an empty host or "localhost" counts as
    // local.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = 0;
    const std::string thisHost = lowerAscii(host);
    std::size_t at = 0;
    while (at < uriList.size()) {
        std::size_t end = uriList.find('\n', at);
        if (end == std::string::npos)
            end = uriList.size();
        std::string line = uriList.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (lowerAscii(line.substr(0, 5)) != "file:")
            continue;
        std::string rest = line.substr(5);
        std::string path;
        if (rest.compare(0, 2, "//") == 0) {
            const std::size_t slash = rest.find('/', 2);
            if (slash == std::string::npos)
                continue;
            const std::string hostPart = lowerAscii(rest.substr(2, slash - 2));
            if (!hostPart.empty() && hostPart != "localhost" && hostPart != thisHost)
                continue;
            path = rest.substr(slash);
        } else {
            // The short form file:/path.
            path = rest;
        }
        std::string decoded;
        // The path is tested for its leading slash before decoding, so one starting with "%2F" is
        // left out.
        if (path.empty() || path[0] != '/' || !percentDecode(path, decoded) || decoded.empty())
            continue;
        files.push_back(decoded);
    }
    return files;
}

}  // namespace plat::clipconvert
