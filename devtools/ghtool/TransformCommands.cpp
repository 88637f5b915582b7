// ghtool subcommands over the pixel-map transforms: IN and OUT are PPM, PGM
// or PAM files (OUT is PPM when named .ppm, else PAM with alpha).

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "GhTool.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// Turns cmdRotate's degrees into the radians it passes on: 90 * kPi / 180 is about 1.5708.
constexpr double kPi = 3.14159265358979323846;

// Loads args.front(), applies the transform and saves to args.back().
int transformFile(const Args& args, const char* name, const std::function<bool(PixMapARGB32&)>& transform)
{
    // Filled by loadPixMap or savePixMap and used as the failure message of either.
    std::string error;
    std::unique_ptr<PixMapARGB32> map = loadPixMap(args.front(), error);
    if (!map)
        return fail(error);
    // The transforms report only true or false, and false is printed as lack of memory. The
    // function returns here before saving, so OUT is not written.
    if (!transform(*map))
        return fail(std::string(name) + " failed (out of memory)");
    return savePixMap(args.back(), *map, error) ? 0 : fail(error);
}

int cmdRotate(const Args& args)
{
    if (args.size() != 4)
        return usage("rotate");
    double degrees = 0;
    long long crop = 0;
    // The finite test matters because text such as "nan" or "inf" can parse as a double but is no
    // angle.
    if (!parseDouble(args[1], degrees) || !std::isfinite(degrees))
        return fail("the angle must be a number of degrees");
    if (!parseInt(args[2], crop) || (crop != 0 && crop != 1))
        return fail("CROP must be 0 (bounding size) or 1 (inner rectangle)");
    // Opaque black, as the picture's rotation fills the uncovered corners.
    const GColor black(0, 0, 0, 255);
    return transformFile(args, "rotate", [&](PixMapARGB32& m) {
        return m.rotate(crop == 1, degrees * kPi / 180, 0, 100, black);
    });
}

// The transforms without arguments: IN OUT.
struct PlainTransform {
    const char* name;
    // A member of the base PixMap, so one table type fits all four transforms; cmdPlain applies it
    // to a PixMapARGB32.
    bool (PixMap::*op)();
};
// The positions are used as template arguments in kCommands below, so an entry put in the middle
// would pair the later names with the wrong help texts.
constexpr PlainTransform kPlain[] = {
    {"rotate90", &PixMap::rotate90},
    {"rotate-cw", &PixMap::rotateClockwise},
    {"flip-h", &PixMap::flipHorizontal},
    {"flip-v", &PixMap::flipVertical},
};

// The table index is a template parameter because a Command holds a plain function, which cannot
// carry the index at run time. Each instance is a separate function bound to one row.
template <int I>
int cmdPlain(const Args& args)
{
    if (args.size() != 2)
        return usage(kPlain[I].name);
    return transformFile(args, kPlain[I].name, [](PixMapARGB32& m) { return (m.*kPlain[I].op)(); });
}

int cmdCrop(const Args& args)
{
    if (args.size() != 3)
        return usage("crop");
    ClipRect rect;
    // Only reversed edges are refused: 5,5,5,5 passes this test and goes on to crop.
    if (!parseRect(args[1], rect) || rect.left > rect.right || rect.top > rect.bottom)
        return fail("the rectangle must be L,T,R,B with L <= R and T <= B");
    return transformFile(args, "crop", [&](PixMapARGB32& m) { return m.crop(rect); });
}

int cmdCanvas(const Args& args)
{
    if (args.size() != 5)
        return usage("canvas");
    GSize size;
    long long anchor = 0;
    uint32_t argb = 0;
    if (!parseSize(args[1], size))
        return fail("size must be WxH with two counts");
    // The whole byte range is let through, not just the nine places. Anchor 5 means column 5 / 3 =
    // 1 and row 5 % 3 = 2, so the middle column and the bottom row.
    if (!parseInt(args[2], anchor) || anchor < 0 || anchor > 255)
        return fail("the anchor must be a byte (0..8 place the content, others count as 0)");
    if (!parseARGB(args[3], argb))
        return fail("colour must be a 32-bit value 0xAARRGGBB");
    GColor colour;
    colour.setARGB(argb);
    return transformFile(args, "canvas", [&](PixMapARGB32& m) { return m.resizeCanvas(size, int(anchor), colour); });
}

int cmdScale(const Args& args)
{
    if (args.size() != 3 && args.size() != 4)
        return usage("scale");
    static const char* const kInterpolations[] = {"nearest", "linear", "cubic"};
    GSize size;
    if (!parseSize(args[1], size))
        return fail("size must be WxH with two counts");
    // The value is an index into kInterpolations, so 2 is cubic. When a name is given, -1 marks
    // "not found" until the loop finds a match.
    int interpolation = 2;
    if (args.size() == 4) {
        interpolation = -1;
        for (int i = 0; i < 3; ++i)
            if (args[3] == kInterpolations[i])
                interpolation = i;
        if (interpolation < 0)
            return fail("the interpolation must be nearest, linear or cubic");
    }
    // transformFile saves to the last argument, which would be the interpolation name when there
    // are four. The list is rebuilt so that OUT comes last in both forms.
    const Args files = {args[0], args[2]};
    return transformFile(files, "scale", [&](PixMapARGB32& m) { return m.scale(size, interpolation, nullptr); });
}

const Command kCommands[] = {
    {"rotate", "IN DEGREES CROP OUT",
     "turn clockwise by DEGREES about the centre, bilinear, corners opaque black; CROP 1 keeps the inner "
     "rectangle of the picture's aspect, 0 the bounding size",
     cmdRotate},
    {kPlain[0].name, "IN OUT", "a quarter turn counter-clockwise", cmdPlain<0>},
    {kPlain[1].name, "IN OUT", "a quarter turn clockwise", cmdPlain<1>},
    {kPlain[2].name, "IN OUT", "mirror left to right", cmdPlain<2>},
    {kPlain[3].name, "IN OUT", "mirror top to bottom", cmdPlain<3>},
    {"crop", "IN L,T,R,B OUT", "keep the rectangle (clamped into the picture)", cmdCrop},
    {"canvas", "IN WxH ANCHOR 0xAARRGGBB OUT",
     "resize the canvas, content placed by ANCHOR (column ANCHOR / 3, row ANCHOR % 3), new area in the colour",
     cmdCanvas},
    {"scale", "IN WxH OUT [nearest|linear|cubic]",
     "rescale (cubic unless told; a smaller size averages the area under each pixel)", cmdScale},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
