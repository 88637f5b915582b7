#include "GImageLoaderPNM.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "GLoaderUtil.h"
#include "GStream.h"
#include "ProgressListener.h"

namespace {

constexpr int kMaxValue = 255;
// A plain-text line is broken after the value that takes it past this.
constexpr int kMaxLineChars = 70;

// The next character; a comment is read up to and including its line feed,
// which is returned in its place (-1 when the data end inside it).
int readChar(GStream& stream)
{
    int c = stream.getChar();
    if (c == '#') {
        do
            c = stream.getChar();
        while (c != '\n' && c != -1);
    }
    return c;
}

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// None: a character that is no digit; End: the data ended first (both read as -1).
enum class Number { Ok, None, End, TooLarge };

// Skips white space (and comments); at a digit collects the decimal number
// and consumes the character after it. Anything else, the end included,
// gives None (value -1).
Number readNumber(GStream& stream, int64_t& value)
{
    value = -1;
    int c = readChar(stream);
    while (isBlank(c))
        c = readChar(stream);
    if (c == -1)
        return Number::End;
    if (c < '0' || c > '9')
        return Number::None;
    int64_t v = 0;
    bool tooLarge = false;
    while (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        if (v > INT32_MAX) {
            tooLarge = true;
            v = INT32_MAX;
        }
        c = readChar(stream);
    }
    value = v;
    return tooLarge ? Number::TooLarge : Number::Ok;
}

// One digit a pixel (plain PBM): the digit's value, -1 for any other
// character, -2 at the end of the data.
int readBit(GStream& stream)
{
    int c = readChar(stream);
    while (isBlank(c))
        c = readChar(stream);
    if (c == -1)
        return -2;
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

struct PnmHeader {
    bool binary = false;
    int64_t width = 0;
    int64_t height = 0;
};

int samplesOf(GImageLoaderPNM::Kind kind)
{
    return kind == GImageLoaderPNM::Kind::Pixmap ? 3 : 1;
}

char asciiDigit(GImageLoaderPNM::Kind kind)
{
    switch (kind) {
    case GImageLoaderPNM::Kind::Bitmap: return '1';
    case GImageLoaderPNM::Kind::Greymap: return '2';
    default: return '3';
    }
}

uint8_t readHeader(GStream& stream, GImageLoaderPNM::Kind kind, PnmHeader& h)
{
    if (stream.getChar() != 'P')
        return kResultNotThisFormat;
    const int digit = stream.getChar();
    const char ascii = asciiDigit(kind);
    if (digit != ascii && digit != ascii + 3)
        return kResultUnsupportedVariant;
    h.binary = digit == ascii + 3;
    int64_t maxValue = kMaxValue;
    const bool withMax = kind != GImageLoaderPNM::Kind::Bitmap;
    if (readNumber(stream, h.width) == Number::TooLarge || readNumber(stream, h.height) == Number::TooLarge ||
        (withMax && readNumber(stream, maxValue) == Number::TooLarge))
        return kResultBadHeader;
    if (h.width < 1 || h.height < 1 || maxValue != kMaxValue)
        return kResultBadHeader;
    if (const uint8_t bad = gloader::checkDimensions(h.width, h.height))
        return bad;
    // Every sample takes at least a byte (a plain one a digit, a binary
    // bitmap row its packed bytes): a size the rest of the file cannot fill
    // is refused before anything is allocated for it.
    const bool bitmap = kind == GImageLoaderPNM::Kind::Bitmap;
    const int64_t perRow = h.binary && bitmap ? (h.width + 7) / 8 : h.width * samplesOf(kind);
    return gloader::checkBytesLeft(stream, perRow * h.height);
}

// Where the row reader stands: once the data have ended, every further row
// reads the same (plain rows all -1, binary rows what the buffer held), so
// a header that claims far more rows than the file holds costs no more
// reading.
struct RowState {
    bool ended = false;      // the data ran out
    bool endRowDone = false; // row already holds what an ended row reads
};

// Reads one row of samples into row (samples x width bytes). Short binary
// rows keep what the buffer held; plain data that end early read as -1.
// 10 for a plain number above 2^31 - 1.
uint8_t readRow(GStream& stream, GImageLoaderPNM::Kind kind, const PnmHeader& h, std::vector<uint8_t>& row,
                std::vector<uint8_t>& packed, RowState& state)
{
    const int64_t n = h.width * samplesOf(kind);
    const bool bitmap = kind == GImageLoaderPNM::Kind::Bitmap;
    // What a plain value missing at the end reads as: black in a bitmap, 255 (the low byte of -1) otherwise.
    const uint8_t missing = bitmap ? 0 : 255;
    if (state.ended) {
        if (!h.binary && !state.endRowDone)
            std::fill(row.begin(), row.end(), missing);
        state.endRowDone = true;
        return kResultOk;
    }
    if (h.binary) {
        const int64_t bytes = bitmap ? (h.width + 7) / 8 : n;
        uint8_t* target = bitmap ? packed.data() : row.data();
        if (stream.read(target, int(bytes)) != bytes)
            state.ended = true;
        if (bitmap)
            for (int64_t x = 0; x < h.width; ++x)
                row[size_t(x)] = (packed[size_t(x / 8)] >> (7 - x % 8)) & 1 ? 0 : 255;
        return kResultOk;
    }
    for (int64_t i = 0; i < n; ++i) {
        if (bitmap) {
            const int bit = readBit(stream);
            row[size_t(i)] = bit == 0 ? 255 : 0;
            if (bit == -2)
                state.ended = true;
        } else {
            int64_t v = 0;
            const Number got = readNumber(stream, v);
            if (got == Number::TooLarge)
                return kResultBadHeader;
            row[size_t(i)] = uint8_t(v);
            if (got == Number::End)
                state.ended = true;
        }
        if (state.ended) {
            std::fill(row.begin() + i, row.end(), missing);
            break;
        }
    }
    return kResultOk;
}

// Row buffers for one row of samples (and PBM's packed bytes); false when
// they cannot be had.
bool allocateRows(GImageLoaderPNM::Kind kind, const PnmHeader& h, std::vector<uint8_t>& row,
                  std::vector<uint8_t>& packed)
{
    try {
        row.assign(size_t(h.width) * size_t(samplesOf(kind)), 0);
        if (kind == GImageLoaderPNM::Kind::Bitmap)
            packed.assign(size_t((h.width + 7) / 8), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Sample x of the row into a pixel's blue, green and red; alpha untouched.
void putPixel(GImageLoaderPNM::Kind kind, const std::vector<uint8_t>& row, int64_t x, uint8_t* p)
{
    if (kind == GImageLoaderPNM::Kind::Pixmap) {
        p[2] = row[size_t(x * 3)];
        p[1] = row[size_t(x * 3 + 1)];
        p[0] = row[size_t(x * 3 + 2)];
    } else {
        p[0] = p[1] = p[2] = row[size_t(x)];
    }
}

bool writeAll(GStream& stream, const std::string& text)
{
    return stream.write(text.data(), int(text.size())) == int(text.size());
}

}  // namespace

GImageLoaderPNM::GImageLoaderPNM(const GLoaderTraits& traits, Kind kind) : GStreamImageLoader(traits), m_kind(kind)
{
}

uint8_t GImageLoaderPNM::open(GStream& stream, GImage& image, GPreviewRequest* preview)
{
    PnmHeader h;
    const uint8_t code = readHeader(stream, m_kind, h);
    if (code != kResultOk)
        return code;
    GLayerDesc layer;
    layer.width = int32_t(h.width);
    layer.height = int32_t(h.height);
    layer.visible = true;
    image.addLayer(layer);
    image.pixelFormat = m_kind == Kind::Bitmap ? 101 : (m_kind == Kind::Greymap ? 208 : 24);
    if (!preview)
        return kResultOk;

    std::vector<uint8_t> row, packed;
    if (!allocateRows(m_kind, h, row, packed))
        return kResultNoMemory;
    gloader::PreviewFit fit;
    if (!gloader::fitPreview(h.width, h.height, *preview, fit))
        return kResultBadHeader;
    RowState state;
    int64_t next = 0;  // the next source row in the file
    for (int32_t y = 0; y < fit.height; ++y) {
        const int64_t wanted = fit.sourceRow(y);
        for (; next <= wanted; ++next)
            if (const uint8_t rowCode = readRow(stream, m_kind, h, row, packed, state))
                return rowCode;
        uint8_t* p = gloader::previewRow(*preview, y);
        for (int32_t x = 0; x < fit.width; ++x, p += 4) {
            const int64_t column = fit.sourceColumn(x);
            if (column < h.width)
                putPixel(m_kind, row, column, p);
            else
                p[0] = p[1] = p[2] = 0;
        }
    }
    return kResultOk;
}

uint8_t GImageLoaderPNM::readPixels(GStream& stream, GImage& image)
{
    PnmHeader h;
    const uint8_t code = readHeader(stream, m_kind, h);
    if (code != kResultOk)
        return code;
    if (gloader::checkReadSize(image, 0, h.width, h.height) != kResultOk)
        return kResultBadHeader;
    GLayerDesc& layer = image.layers[0];
    if (layer.pixelFormat != 32 || !layer.pixels)
        return kResultBadHeader;
    std::vector<uint8_t> row, packed;
    if (!allocateRows(m_kind, h, row, packed))
        return kResultNoMemory;
    if (image.progress)
        image.progress->begin(uint32_t(h.height));
    RowState state;
    for (int64_t y = 0; y < h.height; ++y) {
        if (const uint8_t rowCode = readRow(stream, m_kind, h, row, packed, state))
            return rowCode;
        uint8_t* p = layer.pixels + y * h.width * 4;
        for (int64_t x = 0; x < h.width; ++x, p += 4)
            putPixel(m_kind, row, x, p);
        if (image.progress)
            image.progress->step(uint32_t(y + 1));
    }
    return kResultOk;
}

uint8_t GImageLoaderPNM::save(GStream& stream, GImage& image)
{
    if (m_kind == Kind::Bitmap)
        return kResultCannotSave;
    bool binary = true;
    if (encodeParams.hasBool("BinaryEncoding"))
        encodeParams.getBool("BinaryEncoding", binary);
    if (const uint8_t check = gloader::checkSingleLayerSave(image))
        return check;
    const GLayerDesc& layer = image.layers[0];
    const bool grey = m_kind == Kind::Greymap;
    const char* magic = grey ? (binary ? "P5" : "P2") : (binary ? "P6" : "P3");
    char header[128];
    std::snprintf(header, sizeof header, "%s\n# Created by Glimmerhaus \n%ld %ld\n255\n", magic, long(layer.width),
                  long(layer.height));
    if (!writeAll(stream, header))
        return kResultIOError;

    const int64_t width = layer.width;
    const int samples = grey ? 1 : 3;
    std::string out;
    try {
        out.reserve(size_t(width) * size_t(samples) * (binary ? 1 : 5));
    } catch (const std::bad_alloc&) {
        return kResultNoMemory;
    }
    if (image.progress)
        image.progress->begin(uint32_t(layer.height));
    int lineChars = 0;
    for (int64_t y = 0; y < layer.height; ++y) {
        out.clear();
        const uint8_t* p = layer.pixels + y * width * 4;
        for (int64_t x = 0; x < width; ++x, p += 4) {
            uint8_t values[3];
            if (grey) {
                values[0] = uint8_t((unsigned(p[2]) + p[1] + p[0]) / 3);
            } else {
                values[0] = p[2];
                values[1] = p[1];
                values[2] = p[0];
            }
            for (int s = 0; s < samples; ++s) {
                if (binary) {
                    out += char(values[s]);
                    continue;
                }
                char text[8];
                const int n = std::snprintf(text, sizeof text, "%d ", int(values[s]));
                out.append(text, size_t(n));
                lineChars += n;
                if (lineChars > kMaxLineChars) {
                    out += '\n';
                    lineChars = 0;
                }
            }
        }
        if (!writeAll(stream, out))
            return kResultIOError;
        if (image.progress)
            image.progress->step(uint32_t(y + 1));
    }
    return kResultOk;
}
