// ghtool subcommands over the geometry records.

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "GGeometry.h"
#include "GMatrix3.h"
#include "GStream.h"
#include "GhTool.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// Returns an exit code rather than a bool, so a command can end with this call.
int saveFile(const std::string& path, const uint8_t* bytes, size_t size)
{
    std::string error;
    return writeWholeFile(path, std::vector<uint8_t>(bytes, bytes + size), error) ? 0 : fail(error);
}

bool parseInt32(const std::string& text, int32_t& value)
{
    long long v = 0;
    // The text is parsed in a wider type and then range-checked, so 2147483648 is refused instead
    // of wrapping to a negative number.
    if (!parseInt(text, v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

int cmdRectWrite(const Args& args)
{
    if (args.size() != 5)
        return usage("rect-write");
    int32_t v[4];
    for (size_t i = 0; i < 4; ++i)
        if (!parseInt32(args[i], v[i]))
            return fail("L, T, R and B must be signed 32-bit integers");
    uint8_t record[16];
    // The stream writes into a buffer of exactly the record's size: four 32-bit values make 16
    // bytes. The file is written after the record is complete, so a short record never reaches the
    // disk.
    GMemStream stream(record, sizeof record, GStream::AccessWrite);
    if (!ClipRect(v[0], v[1], v[2], v[3]).writeBE(stream))
        return fail("rectangle record incomplete");
    return saveFile(args[4], record, sizeof record);
}

int cmdQuadMatrix(const Args& args)
{
    // Four rectangle numbers, eight corner coordinates and the file name: args[0] to args[3],
    // args[4] to args[11] and args[12].
    if (args.size() != 13)
        return usage("quad-matrix");
    int32_t r[4];
    for (size_t i = 0; i < 4; ++i)
        if (!parseInt32(args[i], r[i]))
            return fail("X, Y, W and H must be signed 32-bit integers");
    double c[8];
    for (size_t i = 0; i < 8; ++i)
        if (!parseDouble(args[4 + i], c[i]))
            return fail("corner coordinate '" + args[4 + i] + "' is no number");
    // Built from a position and a size, unlike rect-write, whose four numbers are edges.
    const ClipRect rect(GPoint(r[0], r[1]), GSize(r[2], r[3]));
    GMatrix3 m;
    // The corners run top left, top right, bottom left, bottom right. That is row by row, not
    // around the outline, and swapping the last two would cross the quadrilateral.
    m.setRectToQuad(rect, P2D(c[0], c[1]), P2D(c[2], c[3]), P2D(c[4], c[5]), P2D(c[6], c[7]));
    uint8_t record[72];
    GMemStream stream(record, sizeof record, GStream::AccessWrite);
    if (!m.write(stream))
        return fail("matrix record incomplete");
    return saveFile(args[12], record, sizeof record);
}

const Command kCommands[] = {
    {"rect-write", "L T R B FILE", "write the big-endian rectangle record (16 bytes)", cmdRectWrite},
    {"quad-matrix", "X Y W H TLx TLy TRx TRy BLx BLy BRx BRy FILE",
     "write the 72-byte matrix record of the transform mapping the rectangle onto the quadrilateral",
     cmdQuadMatrix},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
