// ghtool picture-edit: one immediate edit of a picture record. The flood
// fill runs the paint effect through the shared doubles (its last argument
// the paint colour); the layers the copies and the shadow make go on top.

#include <cmath>
#include <cstdint>
#include <string>

#include "EffectDoubles.h"
#include "GException.h"
#include "GStream.h"
#include "GhTool.h"
#include "MagicWand.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Both bounds are included. parseInt writes straight into value, so it may already have changed
// when the range test fails; use it after a true answer only.
bool parseRange(const std::string& text, long long low, long long high, long long& value)
{
    return parseInt(text, value) && value >= low && value <= high;
}

bool parseIndex(const std::string& text, const GH::Picture& picture, int& index)
{
    long long v = 0;
    // The highest index is layerCount() - 1. With no layers the range would be 0 to -1, which no
    // number fits, so the text is refused.
    if (!parseRange(text, 0, picture.layerCount() - 1, v))
        return false;
    index = int(v);
    return true;
}

// Three whole numbers "A,B,C".
bool parseTriple(const std::string& text, int32_t* values)
{
    // The numbers are read as doubles and then held to whole values: "1,2,3" passes, while
    // "1.5,2,3" fails because trunc gives 1.
    double d[3];
    if (!parseDoubles(text, d, 3))
        return false;
    for (int i = 0; i < 3; ++i) {
        // Tested before the cast, since converting a double that does not fit is undefined. A NaN
        // differs from itself and fails the first test; an infinity fails the bounds. Values ahead
        // of the bad one have already been stored.
        if (d[i] != std::trunc(d[i]) || d[i] < INT32_MIN || d[i] > INT32_MAX)
            return false;
        values[i] = int32_t(d[i]);
    }
    return true;
}

// The edit of args (EDIT first) on the picture: 0 done, 1 the edit
// answered false, 2 a bad argument.
int runEdit(GH::Picture& picture, const Args& a)
{
    // The caller guarantees at least the edit's name by asking for three arguments.
    const std::string& edit = a[0];
    const size_t n = a.size() - 1;
    long long v1 = 0, v2 = 0, v3 = 0, v4 = 0;
    int index = 0;
    // Turns the picture's answer into the return code; 2 is kept for arguments that never reached
    // the picture.
    auto done = [](bool ok) { return ok ? 0 : 1; };
    if (edit == "crop" && n == 1) {
        ClipRect r;
        return parseRect(a[1], r) ? done(picture.cropNoUndo(r)) : 2;
    }
    if (edit == "canvas" && n == 3) {
        GSize size;
        uint32_t argb = 0;
        // The anchor may be any 32-bit number; its meaning is left to resizeCanvasNoUndo.
        if (!parseSize(a[1], size) || !parseRange(a[2], INT32_MIN, INT32_MAX, v1) || !parseARGB(a[3], argb))
            return 2;
        GColor colour;
        colour.setARGB(argb);
        return done(picture.resizeCanvasNoUndo(size, int(v1), colour));
    }
    if (edit == "scale" && n == 2) {
        GSize size;
        // parseSize alone is not relied on for the lower limit: both sides must be at least 1. The
        // interpolation is 0, 1 or 2.
        if (!parseSize(a[1], size) || size.width < 1 || size.height < 1 || !parseRange(a[2], 0, 2, v1))
            return 2;
        return done(picture.scale(size, int(v1)));
    }
    if (edit == "rotate" && n == 2) {
        double degrees = 0;
        // The angle must be finite before it is converted to radians: 90 becomes about 1.5708. The
        // last argument is the crop flag, and the middle argument of rotateNoUndo is fixed at 0.
        if (!parseDouble(a[1], degrees) || !std::isfinite(degrees) || !parseRange(a[2], 0, 1, v1))
            return 2;
        // Clockwise, converted as ghtool rotate converts.
        return done(picture.rotateNoUndo(v1 == 1, 0, degrees * kPi / 180));
    }
    // The five edits without arguments test n as well, so a surplus argument falls through to the
    // code 2 below.
    if (n == 0 && edit == "rotate-left")
        return done(picture.rotateLeftNoUndo());
    if (n == 0 && edit == "rotate-right")
        return done(picture.rotateRightNoUndo());
    if (n == 0 && edit == "rotate-180")
        return done(picture.rotate180NoUndo());
    if (n == 0 && edit == "flip-h")
        return done(picture.flipHorizontallyNoUndo());
    if (n == 0 && edit == "flip-v")
        return done(picture.flipVerticallyNoUndo());
    if (edit == "deform" && n == 3) {
        double c[8];
        if (!parseIndex(a[1], picture, index) || !parseDoubles(a[2], c, 8) || !parseRange(a[3], 0, 1, v1))
            return 2;
        // A copy, so the layer keeps its own deformation until setLayerDeformationNoUndo is called
        // with the changed one. The eight numbers are four x,y pairs.
        Deformation d = picture.layer(index)->deformation();
        d.setCorners(0, P2D(c[0], c[1]), P2D(c[2], c[3]), P2D(c[4], c[5]), P2D(c[6], c[7]));
        return done(picture.setLayerDeformationNoUndo(index, d, uint8_t(v1)));
    }
    if (edit == "selection-from-layer" && n == 1)
        return parseIndex(a[1], picture, index) ? done(picture.selectionFromLayerNoUndo(index)) : 2;
    if (edit == "flood-fill" && n == 7) {
        GPoint point;
        int32_t t[3];
        uint32_t argb = 0;
        // Everything is checked before the services are installed, so a bad argument has no
        // effect. The index comes first and must name an existing layer.
        if (!parseIndex(a[1], picture, index) || !parsePoint(a[2], point) || (a[3] != "rgb" && a[3] != "hsb") ||
            !parseTriple(a[4], t) || !parseRange(a[5], 0, 255, v1) || !parseRange(a[6], INT32_MIN, INT32_MAX, v2) ||
            !parseARGB(a[7], argb))
            return 2;
        WandTolerance params;
        params.tolerance1 = t[0];
        params.tolerance2 = t[1];
        params.tolerance3 = t[2];
        params.hsb = a[3] == "hsb";
        // The services last until the end of this block, which covers the fill. The paint colour
        // has to be set before the call, because the fill takes it from there and not from a
        // parameter.
        doubles::InstalledServices services;
        services.paintColor.colour.setARGB(argb);
        return done(picture.floodFillNoUndo(true, index, point, params, MixOp(v1), int32_t(v2)));
    }
    // The three edits that make a new object meet here and share the insertion at the end; a name
    // or count that matches none of them returns 2.
    GH::Object* made = nullptr;
    if (edit == "copy-selection" && n == 0) {
        made = picture.copySelectionToObject();
    } else if (edit == "copy-layer" && n == 1) {
        if (!parseIndex(a[1], picture, index))
            return 2;
        made = picture.copyLayerToObject(index);
    } else if (edit == "shadow" && n == 6) {
        uint32_t rgb = 0;
        // Distance, angle and transparency may be any 32-bit number, but the softness is limited
        // to 0 to 10000.
        if (!parseIndex(a[1], picture, index) || !parseRange(a[2], INT32_MIN, INT32_MAX, v1) ||
            !parseRange(a[3], INT32_MIN, INT32_MAX, v2) || !parseRange(a[4], INT32_MIN, INT32_MAX, v3) ||
            !parseARGB(a[5], rgb) || !parseRange(a[6], 0, 10000, v4))
            return 2;
        made = picture.createShadowLayer(picture.layer(index), int(v1), int(v2), int32_t(v3), rgb, int(v4));
    } else {
        return 2;
    }
    // Null means that the edit gave no object, which counts as a failed edit, not as a bad
    // argument.
    if (!made)
        return 1;
    // The count is the index just past the last layer: with layers 0 to 2 the object goes in at 3,
    // on top. It is left to the picture from here on.
    picture.insertLayer(made, picture.layerCount());
    return 0;
}

int cmdPictureEdit(const Args& args)
{
    // IN, the edit's name and OUT are the least that is needed, which also keeps the cut below
    // from being empty.
    if (args.size() < 3)
        return usage("picture-edit");
    std::string error;
    try {
        GH::Picture picture(GSize(1, 1));
        if (!loadPicture(args[0], picture, error))
            return fail(error);
        const Args edit(args.begin() + 1, args.end() - 1);
        // The edit changes the picture in memory. OUT is written only after the code 0, so a
        // failed edit or a bad argument leaves an existing file as it was.
        const int result = runEdit(picture, edit);
        if (result == 2)
            return usage("picture-edit");
        if (result == 1)
            return fail(edit[0] + " failed");
        return saveRecord(args.back(), [&](GStream& s) { return picture.write(s); }, error) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory for the picture of " + args[0]);
    }
}

// The EDIT list in the text mirrors the names and argument orders tested in runEdit, so a new edit
// has to be added in both places.
const Command kCommands[] = {
    {"picture-edit", "IN EDIT [ARGS...] OUT",
     "one immediate edit of the picture record IN, written to OUT; EDIT is crop L,T,R,B | canvas WxH ANCHOR "
     "0xAARRGGBB | scale WxH 0|1|2 | rotate DEGREES 0|1 (clockwise; 1 crops) | rotate-left | rotate-right | rotate-180 | flip-h | flip-v | deform INDEX "
     "X,Y,X,Y,X,Y,X,Y 0|1 | selection-from-layer INDEX | flood-fill INDEX X,Y rgb|hsb T1,T2,T3 MIXOP "
     "TRANSPARENCY 0xAARRGGBB | copy-selection | copy-layer INDEX | shadow INDEX DISTANCE ANGLE TRANSPARENCY "
     "0xRRGGBB SOFTNESS (copies and shadows go on top)",
     cmdPictureEdit},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
