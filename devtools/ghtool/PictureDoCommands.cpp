// ghtool picture-do: one command action executed on a picture record by the
// picture's own history (its default session begun, undo and redo allowed),
// then undone and redone, the record written after each step. The actions
// that need a brush, warp dialog, plug-in, gradient panel, text layer,
// deformation overlay or an attached effect are not offered here; the
// effect service, paint colour and mask reader are the shared doubles.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ActnFamily.h"
#include "ActnLayerList.h"
#include "EffectDoubles.h"
#include "GException.h"
#include "GStream.h"
#include "GhTool.h"
#include "Layer.h"
#include "MagicWand.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

bool inRange(const std::string& text, long long low, long long high, long long& value)
{
    return parseInt(text, value) && value >= low && value <= high;
}

bool byteArg(const std::string& text, uint8_t& value)
{
    long long v = 0;
    if (!inRange(text, 0, 255, v))
        return false;
    value = uint8_t(v);
    return true;
}

bool intArg(const std::string& text, int32_t& value)
{
    long long v = 0;
    if (!inRange(text, INT32_MIN, INT32_MAX, v))
        return false;
    value = int32_t(v);
    return true;
}

// A list index of the picture (0 the background).
bool indexArg(const std::string& text, const GH::Picture& picture, int32_t& index)
{
    long long v = 0;
    if (!inRange(text, 0, picture.layerCount() - 1, v))
        return false;
    index = int32_t(v);
    return true;
}

bool toleranceArg(const std::string& kind, const std::string& values, WandTolerance& tolerance)
{
    std::vector<int32_t> t;
    if ((kind != "rgb" && kind != "hsb") || !parseInt32List(values, ',', 3, t))
        return false;
    tolerance.tolerance1 = t[0];
    tolerance.tolerance2 = t[1];
    tolerance.tolerance3 = t[2];
    tolerance.hsb = kind == "hsb";
    return true;
}

bool colourArg(const std::string& text, GColor& colour)
{
    uint32_t argb = 0;
    if (!parseARGB(text, argb))
        return false;
    colour.setARGB(argb);
    return true;
}

// Eight corner coordinates set on a copy of the layer's deformation.
bool quadArg(const std::string& text, const GH::Layer& layer, Deformation& d)
{
    double c[8];
    if (!parseDoubles(text, c, 8))
        return false;
    d = layer.deformation();
    d.setCorners(0, P2D(c[0], c[1]), P2D(c[2], c[3]), P2D(c[4], c[5]), P2D(c[6], c[7]));
    return true;
}

// IMAGE@X,Y: a new object of the picture made from the image at the place.
GH::Object* objectArg(const std::string& text, GH::Picture& picture, std::string& error)
{
    const size_t at = text.rfind('@');
    GPoint place;
    if (at == std::string::npos || !parsePoint(text.substr(at + 1), place)) {
        error = "'" + text + "' is not IMAGE@X,Y";
        return nullptr;
    }
    std::unique_ptr<PixMapARGB32> image = loadPixMap(text.substr(0, at), error);
    if (!image)
        return nullptr;
    auto* object = new GH::Object(place, image->size(), &picture);
    object->image()->copyFrom(*image);
    return object;
}

// What an action points to and does not own, kept until the command ends.
struct ActionArgs {
    GPolygon polygon;
};

// The action of a (ACTION first) on the picture, or none with a reason.
GH::PictureAction* makeAction(GH::Picture& p, const Args& a, ActionArgs& keep, std::string& error)
{
    const std::string& name = a[0];
    const size_t n = a.size() - 1;
    uint8_t b1 = 0, b2 = 0;
    int32_t i1 = 0, i2 = 0, i3 = 0;
    GSize size;
    ClipRect rect;
    GPoint point;
    GColor colour;
    double angle = 0;
    WandTolerance tolerance;
    Deformation d1, d2;
    auto bad = [&]() -> GH::PictureAction* {
        error = "bad arguments for " + name;
        return nullptr;
    };
    // The selection and the picture as a whole.
    if (name == "AllSelection" && n == 0)
        return new GH::ActnAllSelection(&p);
    if (name == "ClearSelection" && n == 0)
        return new GH::ActnClearSelection(&p);
    if (name == "InvertSelection" && n == 0)
        return new GH::ActnInvertSelection(&p);
    if (name == "VignetteSelection" && n == 1 && intArg(a[1], i1))
        return new GH::ActnVignetteSelection(&p, i1);
    if (name == "GrowSelection" && n == 1 && intArg(a[1], i1))
        return new GH::ActnGrowSelection(&p, i1);
    if (name == "LoadSelection" && n == 1)
        return new GH::ActnLoadSelection(&p, a[1].c_str());
    if ((name == "SelectionRectangle" || name == "SelectionEllipse") && n == 3 && byteArg(a[1], b1) &&
        parseRect(a[2], rect) && intArg(a[3], i1)) {
        if (name == "SelectionRectangle")
            return new GH::ActnSelectionRectangle(&p, b1, rect, i1);
        return new GH::ActnSelectionEllipse(&p, b1, rect, i1);
    }
    if (name == "SelectionPolygon" && n == 2 && byteArg(a[1], b1)) {
        std::vector<int32_t> xy;
        if (!parseInt32List(a[2], ',', 0, xy) || xy.size() % 2 != 0)
            return bad();
        for (size_t i = 0; i < xy.size(); i += 2)
            keep.polygon.append(GPoint(xy[i], xy[i + 1]));
        return new GH::ActnSelectionPolygon(&p, b1, &keep.polygon);
    }
    if (name == "SelectionFloodFill" && n == 4 && byteArg(a[1], b1) && parsePoint(a[2], point) &&
        toleranceArg(a[3], a[4], tolerance))
        return new GH::ActnSelectionFloodFill(&p, b1, point, tolerance);
    if (name == "ScalePicture" && n == 2 && parseSize(a[1], size) && byteArg(a[2], b1))
        return new GH::ActnScalePicture(&p, size, b1);
    if (name == "ResizePicture" && n == 3 && parseSize(a[1], size) && byteArg(a[2], b1) && colourArg(a[3], colour))
        return new GH::ActnResizePicture(&p, size, b1, colour);
    if (name == "CropPicture" && n == 1 && parseRect(a[1], rect))
        return new GH::ActnCropPicture(&p, rect);
    if (name == "RotatePicture" && n == 3 && byteArg(a[1], b1) && byteArg(a[2], b2) && parseDoubles(a[3], &angle, 1))
        return new GH::ActnRotatePicture(&p, b1, b2, angle);
    if (name == "RotatePicture90" && n == 1 && byteArg(a[1], b1))
        return new GH::ActnRotatePicture90(&p, b1);
    if (name == "RotatePicture180" && n == 0)
        return new GH::ActnRotatePicture180(&p);
    if (name == "FlipPicture" && n == 1 && byteArg(a[1], b1))
        return new GH::ActnFlipPicture(&p, b1);
    if (name == "MergeAllLayers" && n == 0)
        return new GH::ActnMergeAllLayers(&p);
    if (name == "Cut" && n == 0)
        return new GH::ActnCut(&p);
    if (name == "CreateObjectFromSelection" && n == 1 && indexArg(a[1], p, i1))
        return new GH::ActnCreateObjectFromSelection(&p, i1);
    // The layer actions.
    if (name == "FloodFill" && n == 7 && byteArg(a[1], b1) && indexArg(a[2], p, i1) && parsePoint(a[3], point) &&
        toleranceArg(a[4], a[5], tolerance) && byteArg(a[6], b2) && intArg(a[7], i2))
        return new GH::ActnFloodFill(&p, b1, i1, point, tolerance, MixOp(b2), i2);
    if (name == "MoveObject" && n == 3 && indexArg(a[1], p, i1) && quadArg(a[2], *p.layer(i1), d1) &&
        quadArg(a[3], *p.layer(i1), d2))
        return new GH::ActnMoveObject(&p, i1, d1, d2);
    if (name == "ObjectDeformation" && n == 4 && indexArg(a[1], p, i1) && quadArg(a[3], *p.layer(i1), d1) &&
        quadArg(a[4], *p.layer(i1), d2))
        return new GH::ActnObjectDeformation(&p, i1, a[2].c_str(), d1, d2);
    if (name == "ChangeLayerOrder" && n == 2 && indexArg(a[1], p, i1) && indexArg(a[2], p, i2))
        return new GH::ActnChangeLayerOrder(&p, i1, i2);
    if (name == "MergeLayer" && n == 2 && indexArg(a[1], p, i1) && indexArg(a[2], p, i2))
        return new GH::ActnMergeLayer(&p, i1, i2);
    if (name == "CreateObjectFromBackground" && n == 0)
        return new GH::ActnCreateObjectFromBackground(&p);
    if (name == "CreateObjectFromObject" && n == 1 && indexArg(a[1], p, i1))
        return new GH::ActnCreateObjectFromObject(&p, i1);
    if (name == "SelectionFromLayer" && n == 1 && indexArg(a[1], p, i1))
        return new GH::ActnSelectionFromLayer(&p, i1);
    if (name == "VignetteObject" && n == 2 && indexArg(a[1], p, i1) && intArg(a[2], i2))
        return new GH::ActnVignetteObject(&p, i1, i2);
    if (name == "VignetteObjectCentered" && n == 2 && indexArg(a[1], p, i1) && intArg(a[2], i2))
        return new GH::ActnVignetteObjectCentered(&p, i1, i2);
    if (name == "AutoContrast" && n == 2 && indexArg(a[1], p, i1) && parseRect(a[2], rect))
        return new GH::ActnAutoContrast(&p, i1, rect);
    if (name == "AutoColor" && n == 2 && indexArg(a[1], p, i1) && parseRect(a[2], rect))
        return new GH::ActnAutoColor(&p, i1, rect);
    if (name == "ChangeLayerMixOp" && n == 3 && indexArg(a[1], p, i1) && byteArg(a[2], b1) && byteArg(a[3], b2))
        return new GH::ActnChangeLayerMixOp(&p, i1, MixOp(b1), MixOp(b2));
    if (name == "ChangeLayerMixTransp" && n == 3 && indexArg(a[1], p, i1) && intArg(a[2], i2) && intArg(a[3], i3))
        return new GH::ActnChangeLayerMixTransp(&p, i1, i2, i3);
    // The layer list.
    if (name == "AddLayer" && n == 3 && intArg(a[2], i1) && intArg(a[3], i2)) {
        GH::Object* object = objectArg(a[1], p, error);
        return object ? new GH::ActnAddLayer(&p, object, i1, i2) : nullptr;
    }
    if (name == "AddShadow" && n == 6 && indexArg(a[1], p, i1) && intArg(a[2], i2) && intArg(a[3], i3)) {
        int32_t transparency = 0, softness = 0;
        uint32_t rgb = 0;
        if (!intArg(a[4], transparency) || !parseARGB(a[5], rgb) || !intArg(a[6], softness))
            return bad();
        GH::Object* shadow = GH::Picture::createShadowLayer(p.layer(i1), i2, i3, transparency, rgb, softness);
        if (!shadow) {
            error = "no shadow of layer " + a[1];
            return nullptr;
        }
        return new GH::ActnAddShadow(&p, shadow, i1);
    }
    if (name == "RemoveLayer" && n == 1 && indexArg(a[1], p, i1))
        return new GH::ActnRemoveLayer(&p, i1);
    return bad();
}

int cmdPictureDo(const Args& all)
{
    Args args = all;
    doubles::InstalledServices services;
    if (args.size() >= 2 && args[0] == "--paint") {
        uint32_t argb = 0;
        if (!parseARGB(args[1], argb))
            return usage("picture-do");
        services.paintColor.colour.setARGB(argb);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 5)
        return usage("picture-do");
    const std::string &in = args[0], &done = args[args.size() - 3], &undone = args[args.size() - 2],
                      &redone = args.back();
    std::string error;
    auto save = [&](GH::Picture& picture, const std::string& path) {
        return saveRecord(path, [&](GStream& s) { return picture.write(s); }, error);
    };
    try {
        GH::Picture picture(GSize(1, 1));
        if (!loadPicture(in, picture, error))
            return fail(error);
        if (!picture.beginDefaultSession())
            return fail("the default session was refused");
        UndoSettings settings;
        settings.allowUndo = 1;
        settings.allowRedo = 1;
        picture.setUndoSettings(settings);
        ActionArgs keep;
        const Args actionArgs(args.begin() + 1, args.end() - 3);
        GH::PictureAction* action = makeAction(picture, actionArgs, keep, error);
        if (!action) {
            std::fprintf(stderr, "ghtool: %s\n", error.c_str());
            return usage("picture-do");
        }
        std::printf("%s\n", action->name().c_str());
        std::fflush(stdout);
        if (!picture.executeAction(action))
            return fail(actionArgs[0] + ": the action was not executed");
        if (!save(picture, done))
            return fail(error);
        if (!picture.undo())
            return fail(actionArgs[0] + ": the undo failed");
        if (!save(picture, undone))
            return fail(error);
        if (!picture.redo())
            return fail(actionArgs[0] + ": the redo failed");
        return save(picture, redone) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory for the picture of " + in);
    }
}

const Command kCommands[] = {
    {"picture-do", "[--paint 0xAARRGGBB] IN ACTION [ARGS...] DONE UNDONE REDONE",
     "one command action on the picture record IN by its history (the default session begun, undo and redo "
     "allowed, the paint colour set): executed, undone and redone, the record written after each step; prints "
     "the action's name and exits 1 when it is not executed. ACTION is AllSelection | ClearSelection | "
     "InvertSelection | VignetteSelection RADIUS | GrowSelection PIXELS | LoadSelection PATH (the test mask "
     "reader: \"missing\" fails, any other name selects 1,1,5,4) | "
     "SelectionRectangle MODE L,T,R,B FEATHER | SelectionEllipse MODE L,T,R,B FEATHER | SelectionPolygon MODE "
     "X,Y,X,Y,... | SelectionFloodFill MODE X,Y rgb|hsb T1,T2,T3 | ScalePicture WxH INTERPOLATION | "
     "ResizePicture WxH ANCHOR 0xAARRGGBB | CropPicture L,T,R,B | RotatePicture CROP QUALITY RADIANS | "
     "RotatePicture90 DIRECTION | RotatePicture180 | FlipPicture HORIZONTAL | MergeAllLayers | Cut | "
     "CreateObjectFromSelection ACTIVE | FloodFill ENABLED INDEX X,Y rgb|hsb T1,T2,T3 MIXOP TRANSPARENCY | "
     "MoveObject INDEX QUAD QUAD | ObjectDeformation INDEX NAME QUAD QUAD | ChangeLayerOrder FROM TO | "
     "MergeLayer OBJECT RECEIVER | CreateObjectFromBackground | CreateObjectFromObject INDEX | "
     "SelectionFromLayer INDEX | VignetteObject INDEX RADIUS | VignetteObjectCentered INDEX RADIUS | "
     "AutoContrast INDEX L,T,R,B | AutoColor INDEX L,T,R,B | ChangeLayerMixOp INDEX OLD NEW | "
     "ChangeLayerMixTransp INDEX OLD NEW | AddLayer IMAGE@X,Y INSERT RESTORE | AddShadow INDEX DISTANCE ANGLE "
     "TRANSPARENCY 0xRRGGBB SOFTNESS | RemoveLayer INDEX; a QUAD is X,Y,X,Y,X,Y,X,Y set on a copy of the layer's "
     "deformation",
     cmdPictureDo},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
