/*
 * Turns binary netpbm and PAM files into 32-bit pixel maps or grey planes and back, and parses the
 * sizes, rectangles, points, colours and number lists that commands take as text. Loading reads
 * the whole file, lets parse check the header and locate the samples, and then copies them into
 * the result. A parsed Netpbm points into the bytes it came from, so that buffer must outlive it.
 * Saving builds header and samples in one buffer and writes it in one call. File functions explain
 * a failure in error, while the text parsers just return false.
 */
#include "PixelIO.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "GException.h"
#include "GhTool.h"
#include "PixMapARGB32.h"
#include "PlatFileInfo.h"

namespace ghtool {
namespace {

// The header of one image and where its samples start.
struct Netpbm {
    const char* kind = "";  // "PPM", "PGM" or "PAM", for messages
    int64_t width = 0;
    int64_t height = 0;
    int depth = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGB + alpha
    // Not owned: it points into the buffer given to parse, and is set only after that buffer was
    // found long enough.
    const uint8_t* samples = nullptr;
};

// Larger numbers in a header are refused, long before they could overflow.
constexpr int64_t kMaxHeaderNumber = 1 << 30;

// A cursor that only moves forward over bytes it does not own. It tests m_end before each byte it
// reads, so m_p never passes the end and left() cannot wrap. A failed read does not restore the
// position.
class HeaderReader {
public:
    HeaderReader(const uint8_t* data, std::size_t size) : m_p(data), m_end(data + size) {}

    bool atEnd() const { return m_p >= m_end; }
    const uint8_t* position() const { return m_p; }
    std::size_t left() const { return std::size_t(m_end - m_p); }

    // Whitespace and comments (from '#' to the end of the line) before a token.
    void skipSpace()
    {
        while (m_p < m_end) {
            if (*m_p == '#') {
                // The line end is left in place and taken as whitespace in the next round, so
                // comments and blanks may alternate freely.
                while (m_p < m_end && *m_p != '\n' && *m_p != '\r')
                    ++m_p;
            } else if (isSpace(*m_p)) {
                ++m_p;
            } else {
                return;
            }
        }
    }

    bool number(int64_t& value)
    {
        skipSpace();
        // A sign is not accepted, so a parsed number is never negative; parsePamHeader relies on
        // this to use -1 for a missing field.
        if (m_p >= m_end || *m_p < '0' || *m_p > '9')
            return false;
        value = 0;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
            value = value * 10 + (*m_p++ - '0');
            // Tested after each digit, so value is at most 2^30 before the next multiplication by
            // ten and cannot overflow. The limit also keeps the later casts of width and height to
            // int32_t exact.
            if (value > kMaxHeaderNumber)
                return false;
        }
        return true;
    }

    // A PAM header line without its line end.
    std::string line()
    {
        const uint8_t* start = m_p;
        // Only '\n' ends a line, so a '\r' before it stays in the text and the callers have to
        // allow for it. A last line without '\n' is returned as well.
        while (m_p < m_end && *m_p != '\n')
            ++m_p;
        std::string text(start, m_p);
        if (m_p < m_end)
            ++m_p;
        return text;
    }

    // The one whitespace byte that ends a PNM header.
    bool singleSpace()
    {
        // Takes one byte and no more, since the samples start right after it: a first sample of 10
        // or 32 looks like whitespace and must not be skipped.
        if (m_p >= m_end || !isSpace(*m_p))
            return false;
        ++m_p;
        return true;
    }

    static bool isSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
};

bool parsePnmHeader(HeaderReader& in, Netpbm& image, std::string& error)
{
    int64_t maxval = 0;
    if (!in.number(image.width) || !in.number(image.height) || !in.number(maxval)) {
        error = std::string(image.kind) + ": width, height and maxval expected";
        return false;
    }
    // With maxval 255 a sample is one byte, which the length check in parse and the copy loops
    // depend on.
    if (maxval != 255) {
        error = std::string(image.kind) + ": maxval " + std::to_string(maxval) + " (only 255 is read)";
        return false;
    }
    if (!in.singleSpace()) {
        error = std::string(image.kind) + ": no whitespace after maxval";
        return false;
    }
    return true;
}

bool parsePamHeader(HeaderReader& in, Netpbm& image, std::string& error)
{
    // -1 marks a field not seen yet, so 0 can be told from missing. When a field is repeated, the
    // last line wins.
    int64_t maxval = -1;
    int64_t depth = -1;
    image.width = image.height = -1;
    std::string tupleType;
    for (;;) {
        // Testing for the end first means each round consumes at least one byte, so the loop ends
        // even without ENDHDR.
        if (in.atEnd()) {
            error = "PAM: header without ENDHDR";
            return false;
        }
        std::string text = in.line();
        // Trailing blanks must go before the split below: a gap found afterwards is sure to have a
        // value behind it, so find_first_not_of cannot return npos and make substr throw.
        while (!text.empty() && HeaderReader::isSpace(uint8_t(text.back())))
            text.pop_back();
        std::size_t start = 0;
        while (start < text.size() && HeaderReader::isSpace(uint8_t(text[start])))
            ++start;
        text.erase(0, start);
        if (text.empty() || text[0] == '#')
            continue;
        const std::size_t gap = text.find_first_of(" \t");
        const std::string key = text.substr(0, gap);
        std::string value = gap == std::string::npos ? "" : text.substr(text.find_first_not_of(" \t", gap));
        // line() has already consumed the line end, so the reader now stands on the first sample
        // byte.
        if (key == "ENDHDR")
            break;
        if (key == "TUPLTYPE") {
            // Repeated TUPLTYPE lines are joined with a space, so "RGB" followed by "ALPHA" gives
            // "RGB ALPHA", which does not match RGB_ALPHA.
            tupleType += tupleType.empty() ? value : " " + value;
            continue;
        }
        int64_t* field = key == "WIDTH" ? &image.width : key == "HEIGHT" ? &image.height
                       : key == "DEPTH" ? &depth : key == "MAXVAL" ? &maxval : nullptr;
        if (!field) {
            error = "PAM: unknown header line '" + text + "'";
            return false;
        }
        const uint8_t* digits = reinterpret_cast<const uint8_t*>(value.data());
        HeaderReader number(digits, value.size());
        // The number must fill the value, apart from blanks and a comment after it: "12 # wide" is
        // read as 12, while "12x" and an empty value are refused.
        if (!number.number(*field) || (number.skipSpace(), !number.atEnd())) {
            error = "PAM: " + key + " is not a number: '" + value + "'";
            return false;
        }
    }
    if (image.width < 0 || image.height < 0 || depth < 0 || maxval < 0) {
        error = "PAM: WIDTH, HEIGHT, DEPTH and MAXVAL are required";
        return false;
    }
    if (maxval != 255) {
        error = "PAM: maxval " + std::to_string(maxval) + " (only 255 is read)";
        return false;
    }
    static const char* const kTypes[] = {"GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
    // The range test comes first because depth - 1 indexes kTypes. Without a TUPLTYPE the depth
    // alone decides; with one they must agree, so DEPTH 4 with RGB is refused.
    if (depth < 1 || depth > 4 || (!tupleType.empty() && tupleType != kTypes[depth - 1])) {
        error = "PAM: DEPTH " + std::to_string(depth) + " with TUPLTYPE '" + tupleType + "' is not read";
        return false;
    }
    image.depth = int(depth);
    return true;
}

bool parse(const uint8_t* data, std::size_t size, Netpbm& image, std::string& error)
{
    // The size is tested first so that both magic bytes exist, which also covers an empty file.
    if (size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6' && data[1] != '7')) {
        error = "not a binary PPM, PGM or PAM file (P5, P6 or P7)";
        return false;
    }
    HeaderReader in(data + 2, size - 2);
    bool ok = false;
    if (data[1] == '7') {
        image.kind = "PAM";
        // line() takes the rest of the first line, which must be blank, and leaves the reader on
        // the first header line. parsePamHeader gives a reason for each failure, so an error that
        // is still empty means the first line was at fault; this needs error to be empty on entry.
        ok = in.line().find_first_not_of(" \t\r") == std::string::npos && parsePamHeader(in, image, error);
        if (!ok && error.empty())
            error = "PAM: P7 must stand alone on the first line";
    } else {
        image.kind = data[1] == '6' ? "PPM" : "PGM";
        image.depth = data[1] == '6' ? 3 : 1;
        ok = parsePnmHeader(in, image, error);
    }
    if (!ok)
        return false;
    if (image.width < 1 || image.height < 1) {
        error = std::string(image.kind) + ": size " + std::to_string(image.width) + "x" +
                std::to_string(image.height);
        return false;
    }
    // Asked for 32 bits a pixel whatever the file's depth, because even a grey image is expanded
    // to four bytes a pixel in the map.
    if (PixMap::storageSize(GSize(int32_t(image.width), int32_t(image.height)), 32) < 0) {
        error = std::string(image.kind) + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " is too large for a pixel map";
        return false;
    }
    // Sides of at most 2^30 and a depth of at most 4 keep the product within 2^62, so it fits. A
    // 2x2 PPM needs 12 bytes; bytes beyond the need are ignored.
    const int64_t need = image.width * image.height * image.depth;
    if (int64_t(in.left()) < need) {
        error = std::string(image.kind) + ": " + std::to_string(in.left()) + " sample bytes, " +
                std::to_string(image.width) + "x" + std::to_string(image.height) + "x" +
                std::to_string(image.depth) + " needs " + std::to_string(need);
        return false;
    }
    image.samples = in.position();
    return true;
}

std::string header(const char* magic, int width, int height)
{
    // The final newline is the single whitespace byte that parsePnmHeader expects before the
    // samples: "P6\n4 2\n255\n" for a 4x2 picture.
    return std::string(magic) + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

bool saveSamples(const std::string& path, const std::string& head, const PixMapARGB32& map, bool alpha,
                 std::string& error)
{
    const int64_t count = int64_t(map.width()) * map.height();
    const std::size_t step = alpha ? 4 : 3;
    std::vector<uint8_t> bytes(head.size() + std::size_t(count) * step);
    std::copy(head.begin(), head.end(), bytes.begin());
    const uint8_t* p = map.pixels();
    uint8_t* out = bytes.data() + head.size();
    for (int64_t i = 0; i < count; ++i, p += 4, out += step) {
        // The map stores blue, green, red, alpha, while the file wants red first, so bytes 0 and 2
        // change places. Without alpha, p[3] is left out and out advances by 3.
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        if (alpha)
            out[3] = p[3];
    }
    return writeWholeFile(path, bytes, error);
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 both at the end and on an error, so the stream itself must be asked, and
    // before fclose ends its life. After a read error, bytes still holds the part that was read.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok)
        error = path + ": read error";
    return ok;
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    int cause = 0;
    if (plat::replaceFileContent(path, bytes.data(), bytes.size(), &cause))
        return true;
    error = path + ": " + std::strerror(cause);
    return false;
}

std::unique_ptr<PixMapARGB32> decodePixMap(const uint8_t* data, std::size_t size, std::string& error)
{
    Netpbm image;
    if (!parse(data, size, image, error))
        return nullptr;
    std::unique_ptr<PixMapARGB32> map;
    try {
        // Allocation failure arrives as an exception and is turned into a null result with a
        // message, so callers have one way to handle failures.
        map = std::make_unique<PixMapARGB32>(GSize(int32_t(image.width), int32_t(image.height)));
    } catch (const GExNoMemory&) {
        error = std::string(image.kind) + ": out of memory";
        return nullptr;
    }
    // parse has made sure that count * depth sample bytes are there, so the loops below need no
    // bounds check.
    const int64_t count = image.width * image.height;
    const uint8_t* s = image.samples;
    uint8_t* d = map->pixels();
    // One loop per sample layout, chosen once.
    switch (image.depth) {
    case 1:
        for (int64_t i = 0; i < count; ++i, s += 1, d += 4) {
            // The grey sample fills all three colour bytes; a layout without alpha becomes opaque.
            d[0] = d[1] = d[2] = s[0];
            d[3] = 255;
        }
        break;
    case 2:
        for (int64_t i = 0; i < count; ++i, s += 2, d += 4) {
            d[0] = d[1] = d[2] = s[0];
            d[3] = s[1];
        }
        break;
    case 3:
        for (int64_t i = 0; i < count; ++i, s += 3, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = 255;
        }
        break;
    // Depth 4: parse lets only 1 to 4 through.
    default:
        for (int64_t i = 0; i < count; ++i, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
        break;
    }
    return map;
}

std::unique_ptr<PixMapARGB32> loadPixMap(const std::string& path, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes, error))
        return nullptr;
    std::unique_ptr<PixMapARGB32> map = decodePixMap(bytes.data(), bytes.size(), error);
    // Messages from decodePixMap lack the path, which readWholeFile puts into its own, so it is
    // added only here.
    if (!map)
        error = path + ": " + error;
    return map;
}

bool savePAM(const std::string& path, const PixMapARGB32& map, std::string& error)
{
    const std::string head = "P7\nWIDTH " + std::to_string(map.width()) + "\nHEIGHT " +
                             std::to_string(map.height()) + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    return saveSamples(path, head, map, true, error);
}

bool savePPM(const std::string& path, const PixMapARGB32& map, std::string& error)
{
    return saveSamples(path, header("P6", map.width(), map.height()), map, false, error);
}

bool savePixMap(const std::string& path, const PixMapARGB32& map, std::string& error)
{
    // The length test keeps size() - 4 from wrapping on short paths. The comparison is
    // case-sensitive, so "a.PPM" is saved as PAM. Choosing PPM loses the alpha channel.
    const bool ppm = path.size() >= 4 && path.compare(path.size() - 4, 4, ".ppm") == 0;
    return ppm ? savePPM(path, map, error) : savePAM(path, map, error);
}

bool loadGrayPlane(const std::string& path, GrayPlane& plane, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes, error))
        return false;
    Netpbm image;
    if (!parse(bytes.data(), bytes.size(), image, error)) {
        error = path + ": " + error;
        return false;
    }
    // The channel count decides, not the file kind, so a PAM with DEPTH 1 is accepted like a PGM.
    if (image.depth != 1) {
        error = path + ": " + image.kind + " with " + std::to_string(image.depth) + " channels is not a grey plane";
        return false;
    }
    plane.width = int(image.width);
    plane.height = int(image.height);
    // Copied, because samples points into the local bytes, which end with this call.
    plane.bytes.assign(image.samples, image.samples + image.width * image.height);
    return true;
}

bool saveGrayPlane(const std::string& path, const GrayPlane& plane, std::string& error)
{
    // The product is taken in 64 bits so that a large width and height cannot overflow to a
    // matching count. Passing this test means the header written below agrees with the samples.
    if (plane.width < 1 || plane.height < 1 || int64_t(plane.bytes.size()) != int64_t(plane.width) * plane.height) {
        error = path + ": the plane's bytes do not match its size";
        return false;
    }
    const std::string head = header("P5", plane.width, plane.height);
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), plane.bytes.begin(), plane.bytes.end());
    return writeWholeFile(path, bytes, error);
}

bool parseSize(const std::string& text, GSize& size)
{
    const std::size_t x = text.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !parseInt(text.substr(0, x), w) || !parseInt(text.substr(x + 1), h))
        return false;
    // Zero is allowed here; a command that needs at least one pixel has to check for it, as
    // cmdResample does. size is set only on success.
    if (w < 0 || h < 0 || w > INT32_MAX || h > INT32_MAX)
        return false;
    size = GSize(int32_t(w), int32_t(h));
    return true;
}

bool parseRect(const std::string& text, ClipRect& rect)
{
    long long v[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The last number runs to the end of the text. For "1,2,30,40" the starts are 0, 2, 4 and
        // 7, and the fourth piece ends at 9, the text's length.
        const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !parseInt(text.substr(start, comma - start), v[i]) || v[i] < INT32_MIN ||
            v[i] > INT32_MAX)
            return false;
        start = comma + 1;
    }
    rect = ClipRect(int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3]));
    return true;
}

bool parseARGB(const std::string& text, uint32_t& colour)
{
    long long v = 0;
    // Parsed as long long because colours from 0x80000000 up do not fit a signed 32-bit integer.
    if (!parseInt(text, v) || v < 0 || v > 0xFFFFFFFFll)
        return false;
    colour = uint32_t(v);
    return true;
}

bool parseDoubles(const std::string& text, double* values, int count)
{
    std::size_t start = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t comma = i < count - 1 ? text.find(',', start) : text.size();
        // Values are stored as they are parsed, so after a failure the earlier entries may already
        // be overwritten. With a count of 1 no comma is sought and the whole text is the number.
        // Infinities and NaN are refused.
        if (comma == std::string::npos || !parseDouble(text.substr(start, comma - start), values[i]) ||
            !std::isfinite(values[i]))
            return false;
        start = comma + 1;
    }
    return true;
}

bool parsePoint(const std::string& text, GPoint& point)
{
    const std::size_t comma = text.find(',');
    long long x = 0, y = 0;
    // Both coordinates may be negative, and the range test makes the casts below exact. point
    // stays unchanged on failure.
    if (comma == std::string::npos || !parseInt(text.substr(0, comma), x) || !parseInt(text.substr(comma + 1), y) ||
        x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
        return false;
    point = GPoint(int32_t(x), int32_t(y));
    return true;
}

}  // namespace ghtool
