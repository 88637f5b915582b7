// ghtool subcommands over the selection shapes and the magic wand: each
// draws into an empty selection in replace mode and writes the mask as a PGM.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GException.h"
#include "GhTool.h"
#include "MagicWand.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "Selection.h"

namespace ghtool {
namespace {

// The mask is one byte per pixel in rows without gaps, so width times height bytes are copied. The
// product is formed in 64 bits, as two large int sides could overflow.
int writeMask(const std::string& path, const Selection& selection)
{
    GrayPlane plane;
    plane.width = selection.width();
    plane.height = selection.height();
    plane.bytes.assign(selection.pixels(), selection.pixels() + int64_t(plane.width) * plane.height);
    std::string error;
    return saveGrayPlane(path, plane, error) ? 0 : fail(error);
}

// The text arguments are checked before the image is loaded, so a mistyped point or test is
// reported without reading the file.
int cmdWand(const Args& args)
{
    if (args.size() != 5)
        return usage("wand");
    std::vector<int32_t> point, tolerances;
    if (!parseInt32List(args[1], ',', 2, point))
        return fail("the point must be X,Y");
    if (args[2] != "rgb" && args[2] != "hsb")
        return fail("the test must be rgb or hsb, not " + args[2]);
    if (!parseInt32List(args[3], ',', 3, tolerances))
        return fail("the tolerances must be T1,T2,T3");
    std::string error;
    const std::unique_ptr<PixMapARGB32> image = loadPixMap(args[0], error);
    if (!image)
        return fail(error);
    // The same three numbers go in for both tests, and hsb decides how they are read: T1 is a hue
    // in degrees for hsb and the first RGB tolerance otherwise.
    WandTolerance params;
    params.tolerance1 = tolerances[0];
    params.tolerance2 = tolerances[1];
    params.tolerance3 = tolerances[2];
    params.hsb = args[2] == "hsb";
    try {
        Selection selection(image->size());
        // The selection has the image's size, so the point is in image pixels and the written mask
        // fits the image. A false result means that the queue found no memory.
        if (!selection.selectByColor(*image, kSelectReplace, GPoint(point[0], point[1]), params))
            return fail("out of memory for the wand's queue");
        return writeMask(args[4], selection);
    } catch (const GExNoMemory&) {
        return fail("out of memory for the selection");
    }
}

int cmdSelectShape(const Args& args)
{
    if (args.size() != 5)
        return usage("select-shape");
    const std::string& kind = args[0];
    std::vector<int32_t> coords, size, feather;
    if (kind != "rect" && kind != "ellipse" && kind != "polygon")
        return fail("the shape must be rect, ellipse or polygon, not " + kind);
    // A count of 0 lets the list have any length, as a polygon needs; the other shapes need four
    // numbers. The parity test matters for polygons: 0,0,10,0,5,8 makes three points, while a
    // seventh number would be refused.
    if (!parseInt32List(args[1], ',', kind == "polygon" ? 0 : 4, coords) || coords.size() % 2 != 0)
        return fail(kind == "polygon" ? "the points must be X,Y,X,Y,..." : "the rectangle must be L,T,R,B");
    if (!parseInt32List(args[2], 'x', 2, size) || size[0] < 0 || size[1] < 0)
        return fail("the size must be WxH");
    // A polygon still has to be given a feather, and it must be 0, so that the five arguments keep
    // their places for each shape.
    if (!parseInt32List(args[3], ',', 1, feather) || feather[0] < 0 || (kind == "polygon" && feather[0] != 0))
        return fail(kind == "polygon" ? "a polygon has no feather: 0" : "the feather must be a radius from 0");
    try {
        Selection selection(GSize(size[0], size[1]));
        // A polygon of two points also has four numbers and fills this rectangle, but its branch
        // doesn't look at it.
        const ClipRect rect = coords.size() == 4 ? ClipRect(coords[0], coords[1], coords[2], coords[3]) : ClipRect();
        if (kind == "rect") {
            selection.selectRectangle(kSelectReplace, rect, feather[0]);
        } else if (kind == "ellipse") {
            selection.selectEllipse(kSelectReplace, rect, feather[0]);
        } else {
            GPolygon polygon;
            // Reading i + 1 stays within the list because an odd number of coordinates was refused
            // above.
            for (std::size_t i = 0; i < coords.size(); i += 2)
                polygon.push_back(GPoint(coords[i], coords[i + 1]));
            // Reports missing memory by its result, unlike the allocations that throw GExNoMemory,
            // so both ways have to be handled.
            if (!selection.selectPolygon(kSelectReplace, polygon))
                return fail("out of memory for the polygon's edge tables");
        }
        return writeMask(args[4], selection);
    } catch (const GExNoMemory&) {
        return fail("out of memory for a " + args[2] + " selection");
    }
}

// The argument order here has to match the fixed positions that the two functions read, args[0] to
// args[4].
const Command kCommands[] = {
    {"wand", "IN X,Y rgb|hsb T1,T2,T3 OUT.pgm",
     "magic-wand selection clicked at X,Y with three tolerances (RGB, or hue degrees and saturation and "
     "brightness percent), written as a mask",
     cmdWand},
    {"select-shape", "rect|ellipse|polygon L,T,R,B|X,Y,... WxH FEATHER OUT.pgm",
     "a rectangle, ellipse (feathered by a radius, 0 for a hard edge) or polygon in an empty WxH selection, "
     "written as a mask",
     cmdSelectShape},
};

}  // namespace

GHTOOL_COMMANDS(kCommands);

}  // namespace ghtool
