// ghtool picop: one picture operation by the caller's protocol, with the
// backups in temporary files. A computed reverse is done, undone and done
// again; a backed-up operation is backed up (A) and done, backed up again (B)
// and restored from A, then restored from B. The picture record is written
// after each of the three steps.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EffectDoubles.h"
#include "GException.h"
#include "GFileStream.h"
#include "GStream.h"
#include "GhTool.h"
#include "MagicWand.h"
#include "PicOpCommands.h"
#include "PicOpLayer.h"
#include "PicOpPicture.h"
#include "PicOpSelection.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// Turns an operation's name and text arguments into a GH::PicOp and takes it through its undo
// protocol. cmdPicOp loads the picture, and makeOp checks the arguments with the small readers
// before it and returns null for what it cannot use. The command then follows one of two paths,
// chosen by canCalcReverse: undoing by computation, or restoring from backups. The operation is
// built on a pointer to the picture, and for a polygon on one into keep, so both have to outlive
// it. A picture is saved after each stage, and the first failure ends the run.
constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Both ends are included. A number outside the range has still been written to value when the
// result is false, so callers use value only after true.
bool inRange(const std::string& text, long long low, long long high, long long& value)
{
    return parseInt(text, value) && value >= low && value <= high;
}

// The upper end is layerCount() - 1: with three layers 0, 1 and 2 pass and 3 is refused. index is
// written only on success.
bool layerIndex(const std::string& text, const GH::Picture& picture, int& index)
{
    long long v = 0;
    if (!inRange(text, 0, picture.layerCount() - 1, v))
        return false;
    index = int(v);
    return true;
}

// kind is matched exactly, in lower case, and is tested before the numbers are parsed. On false
// params keeps its old contents.
bool wandParams(const std::string& kind, const std::string& values, WandTolerance& params)
{
    std::vector<int32_t> t;
    if ((kind != "rgb" && kind != "hsb") || !parseInt32List(values, ',', 3, t))
        return false;
    params.tolerance1 = t[0];
    params.tolerance2 = t[1];
    params.tolerance3 = t[2];
    params.hsb = kind == "hsb";
    return true;
}

// Starts from a copy of from, so that whatever else a Deformation holds is carried over and only
// the corners are replaced. The numbers are taken in pairs, x before y. to is not touched unless
// all eight have parsed.
bool corners(const std::string& text, const Deformation& from, Deformation& to)
{
    double c[8];
    if (!parseDoubles(text, c, 8))
        return false;
    to = from;
    to.setCorners(0, P2D(c[0], c[1]), P2D(c[2], c[3]), P2D(c[4], c[5]), P2D(c[6], c[7]));
    return true;
}

// Each test joins the name, the exact argument count and the argument checks. A known name with a
// bad argument therefore fails its own test, matches no later name and ends at the null, just like
// an unknown name. The order inside a test matters: the count comes before a[1] and onwards are
// read, and layerIndex comes before p.layer(index) is used. a must hold at least the name. The
// caller owns the result.
std::unique_ptr<GH::PicOp> makeOp(GH::Picture& p, const Args& a, OpArgs& keep, doubles::InstalledServices& services)
{
    using Op = std::unique_ptr<GH::PicOp>;
    const std::string& name = a[0];
    // The number of arguments after the name, so "flip 1" has n = 1.
    const size_t n = a.size() - 1;
    long long v1 = 0, v2 = 0;
    int index = 0, other = 0;
    GSize size;
    ClipRect rect;
    GPoint point;
    uint32_t argb = 0;
    double degrees = 0;
    WandTolerance wand;
    Deformation d;
    if (name == "scale" && n == 2 && parseSize(a[1], size) && size.width > 0 && size.height > 0 &&
        inRange(a[2], 0, 2, v1))
        return Op(new GH::PicOpScalePicture(&p, size, uint8_t(v1)));
    if (name == "resize" && n == 3 && parseSize(a[1], size) && size.width > 0 && size.height > 0 &&
        inRange(a[2], 0, 255, v1) && parseARGB(a[3], argb)) {
        GColor colour;
        colour.setARGB(argb);
        return Op(new GH::PicOpResizePicture(&p, size, uint8_t(v1), colour));
    }
    if (name == "crop" && n == 1 && parseRect(a[1], rect))
        return Op(new GH::PicOpCropPicture(&p, rect));
    // isfinite keeps an infinity or a NaN out of the angle. The operation takes radians, so 90
    // degrees becomes 90 * kPi / 180, about 1.5708.
    if (name == "rotate" && n == 2 && parseDouble(a[1], degrees) && std::isfinite(degrees) && inRange(a[2], 0, 1, v1))
        return Op(new GH::PicOpRotatePicture(&p, uint8_t(v1), 0, degrees * kPi / 180));
    // The last number may be any 32-bit integer; the range is tested so that the cast to int32_t
    // is exact.
    if (name == "flood-fill" && n == 7 && layerIndex(a[1], p, index) && parsePoint(a[2], point) &&
        wandParams(a[3], a[4], wand) && inRange(a[5], 0, 255, v1) && inRange(a[6], INT32_MIN, INT32_MAX, v2) &&
        parseARGB(a[7], argb)) {
        // The fill colour is no constructor argument. It is put into the paint colour of the
        // installed services, and that before the operation is made.
        services.paintColor.colour.setARGB(argb);
        return Op(new GH::PicOpFloodFill(&p, 1, index, point, wand, MixOp(v1), int32_t(v2)));
    }
    if (name == "rotate90" && n == 1 && inRange(a[1], 0, 1, v1))
        return Op(new GH::PicOpRotatePicture90(&p, uint8_t(v1)));
    if (name == "rotate180" && n == 0)
        return Op(new GH::PicOpRotatePicture180(&p));
    if (name == "flip" && n == 1 && inRange(a[1], 0, 1, v1))
        return Op(new GH::PicOpFlipPicture(&p, uint8_t(v1)));
    if (name == "layer-order" && n == 2 && layerIndex(a[1], p, index) && layerIndex(a[2], p, other))
        return Op(new GH::PicOpChangeLayerOrder(&p, index, other));
    // The operation receives the old position beside the new one, and the old one is read from the
    // layer now. If the layer were moved between making and running the operation, that value
    // would be out of date.
    if (name == "move" && n == 3 && layerIndex(a[1], p, index) && inRange(a[2], 0, 1, v1) && parsePoint(a[3], point))
        return Op(new GH::PicOpMoveObject(&p, index, uint8_t(v1), p.layer(index)->position(), point));
    // The layer's present deformation serves twice: as the base onto which corners sets the new
    // points, and as the old value given to the operation.
    if (name == "object-deformation" && n == 3 && layerIndex(a[1], p, index) && inRange(a[2], 0, 1, v1) &&
        corners(a[3], p.layer(index)->deformation(), d))
        return Op(new GH::PicOpObjectDeformation(&p, index, uint8_t(v1), p.layer(index)->deformation(), d));
    if (name == "layer-deformation" && n == 2 && layerIndex(a[1], p, index) &&
        corners(a[2], p.layer(index)->deformation(), d))
        return Op(new GH::PicOpChangeLayerDeformation(&p, index, p.layer(index)->deformation(), d));
    if (name == "layer-mix" && n == 2 && layerIndex(a[1], p, index) && inRange(a[2], 0, 255, v1))
        return Op(new GH::PicOpChangeLayerMixOp(&p, index, p.layer(index)->mixOp(), MixOp(v1)));
    // The limit of 0 to 100 applies to the new value; the old one is passed on as the layer has
    // it.
    if (name == "layer-transparency" && n == 2 && layerIndex(a[1], p, index) && inRange(a[2], 0, 100, v1))
        return Op(new GH::PicOpChangeLayerMixTransp(&p, index, p.layer(index)->transparency(), int32_t(v1)));
    if (name == "vignette-object" && n == 2 && layerIndex(a[1], p, index) && inRange(a[2], 0, 10000, v1))
        return Op(new GH::PicOpVignetteObject(&p, index, int32_t(v1)));
    if (name == "fill-layer" && n == 3 && layerIndex(a[1], p, index) && parseRect(a[2], rect) && parseARGB(a[3], argb)) {
        GColor colour;
        colour.setARGB(argb);
        return Op(new GH::PicOpFillLayer(&p, index, rect, colour));
    }
    if (name == "auto-contrast" && n == 2 && layerIndex(a[1], p, index) && parseRect(a[2], rect))
        return Op(new GH::PicOpAutoContrast(&p, index, rect));
    if (name == "auto-color" && n == 2 && layerIndex(a[1], p, index) && parseRect(a[2], rect))
        return Op(new GH::PicOpAutoColor(&p, index, rect));
    if (name == "merge-layer" && n == 2 && layerIndex(a[1], p, index) && layerIndex(a[2], p, other))
        return Op(new GH::PicOpMergeLayer(&p, index, other));
    if (name == "select-all" && n == 0)
        return Op(new GH::PicOpAllSelection(&p));
    if (name == "select-clear" && n == 0)
        return Op(new GH::PicOpClearSelection(&p));
    if (name == "select-invert" && n == 0)
        return Op(new GH::PicOpInvertSelection(&p));
    if (name == "select-vignette" && n == 1 && inRange(a[1], 0, 10000, v1))
        return Op(new GH::PicOpVignetteSelection(&p, int32_t(v1)));
    // The amount may be negative, unlike the radius and feather arguments, which start at 0.
    if (name == "select-grow" && n == 1 && inRange(a[1], -10000, 10000, v1))
        return Op(new GH::PicOpGrowSelection(&p, int32_t(v1)));
    // Both shapes take the same arguments, so they share one test and the name is looked at again
    // to choose the class.
    if ((name == "select-rect" || name == "select-ellipse") && n == 3 && inRange(a[1], 0, 2, v1) &&
        parseRect(a[2], rect) && inRange(a[3], 0, 10000, v2)) {
        if (name == "select-rect")
            return Op(new GH::PicOpSelectionRectangle(&p, uint8_t(v1), rect, int32_t(v2)));
        return Op(new GH::PicOpSelectionEllipse(&p, uint8_t(v1), rect, int32_t(v2)));
    }
    if (name == "select-polygon" && n == 2 && inRange(a[1], 0, 2, v1)) {
        std::vector<int32_t> xy;
        // The list may have any length here, so pairing and minimum are checked by hand: 6 numbers
        // make three points, while 7 leave one over and 4 make just two points, and both are
        // refused.
        if (!parseInt32List(a[2], ',', 0, xy) || xy.size() % 2 != 0 || xy.size() < 6)
            return nullptr;
        // Points are appended without clearing the polygon first, so each call needs a fresh keep.
        // The operation is given the polygon's address and not a copy made here, which is why keep
        // belongs to the caller.
        for (size_t i = 0; i < xy.size(); i += 2)
            keep.polygon.append(GPoint(xy[i], xy[i + 1]));
        return Op(new GH::PicOpSelectionPolygon(&p, uint8_t(v1), &keep.polygon));
    }
    if (name == "select-wand" && n == 4 && inRange(a[1], 0, 2, v1) && parsePoint(a[2], point) &&
        wandParams(a[3], a[4], wand))
        return Op(new GH::PicOpSelectionFloodFill(&p, uint8_t(v1), point, wand));
    if (name == "select-from-layer" && n == 1 && layerIndex(a[1], p, index))
        return Op(new GH::PicOpSelectionFromLayer(&p, index));
    return nullptr;
}

namespace {

// IN is taken from the front and the three output paths from the back; what lies between is the
// operation. Five arguments are the least, as for select-all: IN, the name and three paths.
// Records written before a failure stay on disk.
int cmdPicOp(const Args& args)
{
    if (args.size() < 5)
        return usage("picop");
    const std::string &in = args[0], &done = args[args.size() - 3], &undone = args[args.size() - 2],
                      &redone = args.back();
    std::string error;
    // Captures error by reference, so after a failed save the reason is there for the fail call
    // that follows.
    auto save = [&](GH::Picture& picture, const std::string& path) {
        return saveRecord(path, [&](GStream& s) { return picture.write(s); }, error);
    };
    // Running out of memory and a failing file stream are turned into ordinary failures with a
    // message; other exceptions pass through.
    try {
        GH::Picture picture(GSize(1, 1));
        if (!loadPicture(in, picture, error))
            return fail(error);
        // services, keep and the picture are declared before op. Locals are destroyed in reverse
        // order, so the operation goes first, while what it points to still exists.
        doubles::InstalledServices services;
        OpArgs keep;
        // For IN flip 1 DONE UNDONE REDONE this is "flip" and "1". makeOp gets a non-empty list
        // because of the count test above.
        const Args opArgs(args.begin() + 1, args.end() - 3);
        std::unique_ptr<GH::PicOp> op = makeOp(picture, opArgs, keep, services);
        if (!op)
            return usage("picop");
        const std::string& name = opArgs[0];
        // Such an operation needs no backup. The same object is done, undone and done again, so
        // the third record comes from a second run on the undone picture and not from a saved
        // state.
        if (op->canCalcReverse()) {
            std::printf("calc-reverse\n");
            if (!op->doOp())
                return fail(name + " failed");
            if (!save(picture, done))
                return fail(error);
            if (!op->undoOp())
                return fail(name + ": the undo failed");
            if (!save(picture, undone))
                return fail(error);
            if (!op->doOp())
                return fail(name + ": the redo failed");
            return save(picture, redone) ? 0 : fail(error);
        }
        // Backup A has to be written before doOp, because it must hold the state the operation is
        // about to change.
        GTmpFileStream first;
        if (!op->writeBackup(first))
            return fail(name + ": the backup failed");
        // The stream was new, so the position after writing is the length of the backup.
        std::printf("backup=%d\n", int(first.tell()));
        if (!op->doOp())
            return fail(name + " failed");
        if (!save(picture, done))
            return fail(error);
        GTmpFileStream second;
        // The order in this chain is essential. Backup B is taken while the picture is still in
        // its done state; after restoring A that state would be gone. A is then rewound, since
        // writing left its position at the end, and restored.
        if (!op->writeBackup(second) || !first.seek(0, GStream::OriginBegin) || !op->restoreBackup(first))
            return fail(name + ": the undo failed");
        if (!save(picture, undone))
            return fail(error);
        // The redo does not run the operation a second time: it puts back the state saved in B.
        if (!second.seek(0, GStream::OriginBegin) || !op->restoreBackup(second))
            return fail(name + ": the redo failed");
        return save(picture, redone) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory for the picture of " + in);
    } catch (const GExFileStreamError&) {
        return fail("no temporary file for the backup");
    }
}

// The list of operations in the text follows the tests in makeOp, so a new operation or a changed
// range has to be entered in both.
const Command kCommands[] = {
    {"picop", "IN OP [ARGS...] DONE UNDONE REDONE",
     "one picture operation on the picture record IN by the undo protocol (a computed reverse: do, undo, do; "
     "with a backup in temporary files: backup A and do, backup B and restore A, restore B), the record written "
     "after each step; prints calc-reverse or backup=BYTES of backup A. OP is scale WxH 0|1|2 | resize WxH "
     "ANCHOR 0xAARRGGBB | crop L,T,R,B | rotate DEGREES 0|1 | flood-fill INDEX X,Y rgb|hsb T1,T2,T3 MIXOP "
     "TRANSPARENCY 0xAARRGGBB | rotate90 0|1 | rotate180 | flip 0|1 | layer-order FROM TO | move INDEX 0|1 X,Y "
     "| object-deformation INDEX 0|1 X,Y,X,Y,X,Y,X,Y | layer-deformation INDEX X,Y,X,Y,X,Y,X,Y | layer-mix "
     "INDEX CODE | layer-transparency INDEX PERCENT | vignette-object INDEX RADIUS | fill-layer INDEX L,T,R,B "
     "0xAARRGGBB | auto-contrast INDEX L,T,R,B | auto-color INDEX L,T,R,B | merge-layer TARGET SOURCE | "
     "select-all | select-clear | select-invert | select-vignette RADIUS | select-grow AMOUNT | select-rect "
     "MODE L,T,R,B FEATHER | select-ellipse MODE L,T,R,B FEATHER | select-polygon MODE X,Y,X,Y,... | "
     "select-wand MODE X,Y rgb|hsb T1,T2,T3 | select-from-layer INDEX",
     cmdPicOp},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
