// ghtool subcommands over pixel maps and their records.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GException.h"
#include "GStream.h"
#include "GhTool.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// "WxH" with both parts from 0 to INT32_MAX.
bool parseSize(const std::string& text, GSize& size)
{
    const std::size_t x = text.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !parseInt(text.substr(0, x), w) || !parseInt(text.substr(x + 1), h))
        return false;
    if (w < 0 || h < 0 || w > INT32_MAX || h > INT32_MAX)
        return false;
    size = GSize(int32_t(w), int32_t(h));
    return true;
}

// "L,T,R,B" as four integers.
bool parseRect(const std::string& text, ClipRect& rect)
{
    long long v[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !parseInt(text.substr(start, comma - start), v[i]) || v[i] < INT32_MIN ||
            v[i] > INT32_MAX)
            return false;
        start = comma + 1;
    }
    rect = ClipRect(int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3]));
    return true;
}

int cmdPixmapRecord(const Args& args)
{
    if (args.size() != 3)
        return usage("pixmap-record");
    GSize size;
    long long colour = 0;
    if (!parseSize(args[0], size))
        return fail("size must be WxH with two counts");
    if (!parseInt(args[1], colour) || colour < 0 || colour > 0xFFFFFFFFll)
        return fail("colour must be a 32-bit value 0xAARRGGBB");
    const int64_t bytes = PixMap::storageSize(size, 32);
    if (bytes < 0 || bytes > INT32_MAX - 14)
        return fail("a " + args[0] + " map is too large for a record");
    try {
        PixMapARGB32 map(size);
        for (int64_t i = 0; i < int64_t(size.width) * size.height; ++i)
            map.argb()[i] = uint32_t(colour);
        std::vector<uint8_t> record(std::size_t(14 + bytes));
        GMemStream out(record.data(), int(record.size()), GStream::AccessWrite);
        if (!map.write(out))
            return fail("the record could not be written");
        std::string error;
        return writeWholeFile(args[2], record, error) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory for a " + args[0] + " map");
    }
}

int cmdReadPixmapRecord(const Args& args)
{
    if (args.size() != 1)
        return usage("read-pixmap-record");
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(args[0], bytes, error))
        return fail(error);
    if (bytes.size() > std::size_t(INT32_MAX))
        return fail(args[0] + ": larger than a stream can hold");
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    PixMapARGB32 map(GSize(1, 1));
    if (!map.read(in))
        return fail(args[0] + ": pixel-map record refused");
    std::printf("%dx%d %d\n", map.width(), map.height(), int(map.format()));
    return 0;
}

int cmdInvertLine(const Args& args)
{
    if (args.size() != 3)
        return usage("invert-line");
    ClipRect rect;
    if (!parseRect(args[0], rect))
        return fail("the line must be L,T,R,B with four integers");
    std::string error;
    std::unique_ptr<PixMapARGB32> map = loadPixMap(args[1], error);
    if (!map)
        return fail(error);
    map->invertLine(rect);
    return savePixMap(args[2], *map, error) ? 0 : fail(error);
}

const Command kCommands[] = {
    {"pixmap-record", "WxH 0xAARRGGBB FILE", "write the pixel-map record of a map filled with one colour",
     cmdPixmapRecord},
    {"read-pixmap-record", "FILE", "read a pixel-map record; print 'WxH format', or exit 1 when it is refused",
     cmdReadPixmapRecord},
    {"invert-line", "L,T,R,B IN OUT",
     "invert the line from (L,T) up to (R,B) in a PPM/PGM/PAM; OUT is PPM when named .ppm, else PAM",
     cmdInvertLine},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
