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

int cmdPixmapRecord(const Args& args)
{
    if (args.size() != 3)
        return usage("pixmap-record");
    GSize size;
    uint32_t colour = 0;
    if (!parseSize(args[0], size))
        return fail("size must be WxH with two counts");
    if (!parseARGB(args[1], colour))
        return fail("colour must be a 32-bit value 0xAARRGGBB");
    // The record buffer is 14 bytes longer than the pixel storage and its length is passed to the
    // stream as an int, so the pixels may take at most INT32_MAX - 14 bytes. A negative result
    // from storageSize is refused here too, before it could reach the size_t cast below.
    const int64_t bytes = PixMap::storageSize(size, 32);
    if (bytes < 0 || bytes > INT32_MAX - 14)
        return fail("a " + args[0] + " map is too large for a record");
    try {
        PixMapARGB32 map(size);
        for (int64_t i = 0; i < int64_t(size.width) * size.height; ++i)
            map.argb()[i] = colour;
        std::vector<uint8_t> record(std::size_t(14 + bytes));
        // The stream writes straight into record's storage, so the vector must keep its size until
        // map.write has returned.
        GMemStream out(record.data(), int(record.size()), GStream::AccessWrite);
        if (!map.write(out))
            return fail("the record could not be written");
        std::string error;
        // The file is touched only once the whole record exists in memory, so a failed map.write
        // leaves a previous file as it was.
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
    // Checked before the cast to int below, which would otherwise turn a larger length into a
    // wrong or negative one.
    if (bytes.size() > std::size_t(INT32_MAX))
        return fail(args[0] + ": larger than a stream can hold");
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    // The 1x1 size is only a start; the size and format printed below are those the map has after
    // read.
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
    // The input was read whole and closed by loadPixMap, so IN and OUT may name the same file.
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
