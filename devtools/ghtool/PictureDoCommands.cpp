// ghtool picture-do: one command action executed on a picture record by the
// picture's own history (its default session begun, undo and redo allowed),
// then undone and redone, the record written after each step. The actions
// that need a brush, warp dialog, plug-in, gradient panel, text layer,
// deformation overlay or an attached effect are not offered here; the
// effect service, paint colour and mask reader are the shared doubles.
//
// ghtool picture-command: the same for one of the picture's undoable
// commands, called by its name with its own arguments.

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
#include "PicOpCommands.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "Session.h"

namespace ghtool {
namespace {

// Reads a number from 0 to 255. The value is written on success alone, so after a failure the
// caller's variable keeps what it had.
bool byteArg(const std::string& text, uint8_t& value)
{
    long long v = 0;
    if (!inRange(text, 0, 255, v))
        return false;
    value = uint8_t(v);
    return true;
}

// Parses into a wider type first and narrows after the range test, so the cast cannot lose bits.
bool intArg(const std::string& text, int32_t& value)
{
    long long v = 0;
    if (!inRange(text, INT32_MIN, INT32_MAX, v))
        return false;
    value = int32_t(v);
    return true;
}

// The colour is left untouched when the text cannot be parsed.
bool colourArg(const std::string& text, GColor& colour)
{
    uint32_t argb = 0;
    if (!parseARGB(text, argb))
        return false;
    colour.setARGB(argb);
    return true;
}

// IMAGE@X,Y: a new object of the picture made from the image at the place.
GH::Object* objectArg(const std::string& text, GH::Picture& picture, std::string& error)
{
    const size_t at = text.rfind('@');
    GPoint place;
    // The npos test has to come first: npos + 1 wraps to 0, and the whole text would be parsed as
    // a point.
    if (at == std::string::npos || !parsePoint(text.substr(at + 1), place)) {
        error = "'" + text + "' is not IMAGE@X,Y";
        return nullptr;
    }
    std::unique_ptr<PixMapARGB32> image = loadPixMap(text.substr(0, at), error);
    if (!image)
        return nullptr;
    // The object is made in the image's size before the pixels are copied in. It is returned as a
    // plain pointer, which makeAction hands to the AddLayer action; the loaded image itself is
    // freed on return.
    auto* object = new GH::Object(place, image->size(), &picture);
    object->image()->copyFrom(*image);
    return object;
}

// What an action points to and does not own, kept until the command ends.
struct ActionArgs {
    // ActnSelectionPolygon is given the address of this polygon. It therefore sits in
    // cmdPictureDo's frame, not in makeAction's, and is still there for the undo and the redo.
    GPolygon polygon;
};

// The action of a (ACTION first) on the picture, or none with a reason.
GH::PictureAction* makeAction(GH::Picture& p, const Args& a, ActionArgs& keep, std::string& error)
{
    // The list must not be empty. cmdPictureDo ensures this by asking for at least five arguments.
    const std::string& name = a[0];
    // The count leaves out the action's name. The tests below compare n before they touch a[1] and
    // up, and && stops at the first failure, so no argument is read past the end.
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
    // For branches that have already matched the name and then find a bad argument. The declared
    // return type lets "return bad()" stand where an action pointer is expected.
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
    // Parsing is part of the condition, so a bad number does not return here: it falls through the
    // remaining names to the bad() at the end.
    if (name == "VignetteSelection" && n == 1 && intArg(a[1], i1))
        return new GH::ActnVignetteSelection(&p, i1);
    if (name == "GrowSelection" && n == 1 && intArg(a[1], i1))
        return new GH::ActnGrowSelection(&p, i1);
    if (name == "LoadSelection" && n == 1)
        return new GH::ActnLoadSelection(&p, a[1].c_str());
    // Both shapes take the same three arguments, so they are parsed once and the name then picks
    // the class.
    if ((name == "SelectionRectangle" || name == "SelectionEllipse") && n == 3 && byteArg(a[1], b1) &&
        parseRect(a[2], rect) && intArg(a[3], i1)) {
        if (name == "SelectionRectangle")
            return new GH::ActnSelectionRectangle(&p, b1, rect, i1);
        return new GH::ActnSelectionEllipse(&p, b1, rect, i1);
    }
    if (name == "SelectionPolygon" && n == 2 && byteArg(a[1], b1)) {
        std::vector<int32_t> xy;
        // The count 0 leaves the length open, so the pairing is checked here: "0,0,9,0,9,9" gives
        // three points, while "1,2,3" has an x without its y and is refused.
        if (!parseInt32List(a[2], ',', 0, xy) || xy.size() % 2 != 0)
            return bad();
        for (size_t i = 0; i < xy.size(); i += 2)
            keep.polygon.append(GPoint(xy[i], xy[i + 1]));
        return new GH::ActnSelectionPolygon(&p, b1, &keep.polygon);
    }
    if (name == "SelectionFloodFill" && n == 4 && byteArg(a[1], b1) && parsePoint(a[2], point) &&
        wandParams(a[3], a[4], tolerance))
        return new GH::ActnSelectionFloodFill(&p, b1, point, tolerance);
    if (name == "ScalePicture" && n == 2 && parseSize(a[1], size) && byteArg(a[2], b1))
        return new GH::ActnScalePicture(&p, size, b1);
    if (name == "ResizePicture" && n == 3 && parseSize(a[1], size) && byteArg(a[2], b1) && colourArg(a[3], colour))
        return new GH::ActnResizePicture(&p, size, b1, colour);
    if (name == "CropPicture" && n == 1 && parseRect(a[1], rect))
        return new GH::ActnCropPicture(&p, rect);
    // The first two arguments are plain bytes, passed on in the order given; the angle goes
    // through unconverted, in radians as the help text says, unlike picture-edit's rotate, which
    // takes degrees.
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
    // layerIndex checks the text against this picture's layers, so an index that does not exist is
    // reported as a bad argument before any action is made.
    if (name == "CreateObjectFromSelection" && n == 1 && layerIndex(a[1], p, i1))
        return new GH::ActnCreateObjectFromSelection(&p, i1);
    // The layer actions.
    if (name == "FloodFill" && n == 7 && byteArg(a[1], b1) && layerIndex(a[2], p, i1) && parsePoint(a[3], point) &&
        wandParams(a[4], a[5], tolerance) && byteArg(a[6], b2) && intArg(a[7], i2))
        return new GH::ActnFloodFill(&p, b1, i1, point, tolerance, MixOp(b2), i2);
    // layerIndex must stay ahead of corners: p.layer(i1) needs the checked index, and && keeps it
    // from being evaluated when the check fails. The first quad becomes d1, the second d2.
    if (name == "MoveObject" && n == 3 && layerIndex(a[1], p, i1) && corners(a[2], p.layer(i1)->deformation(), d1) &&
        corners(a[3], p.layer(i1)->deformation(), d2))
        return new GH::ActnMoveObject(&p, i1, d1, d2);
    // The caption a[2] is passed as a pointer into the argument list, which cmdPictureDo keeps
    // until after the redo.
    if (name == "ObjectDeformation" && n == 4 && layerIndex(a[1], p, i1) &&
        corners(a[3], p.layer(i1)->deformation(), d1) && corners(a[4], p.layer(i1)->deformation(), d2))
        return new GH::ActnObjectDeformation(&p, i1, a[2].c_str(), d1, d2);
    // Both numbers must be existing layers here. The changeLayerOrder command below differs: its
    // second number is any 32-bit value.
    if (name == "ChangeLayerOrder" && n == 2 && layerIndex(a[1], p, i1) && layerIndex(a[2], p, i2))
        return new GH::ActnChangeLayerOrder(&p, i1, i2);
    if (name == "MergeLayer" && n == 2 && layerIndex(a[1], p, i1) && layerIndex(a[2], p, i2))
        return new GH::ActnMergeLayer(&p, i1, i2);
    if (name == "CreateObjectFromBackground" && n == 0)
        return new GH::ActnCreateObjectFromBackground(&p);
    if (name == "CreateObjectFromObject" && n == 1 && layerIndex(a[1], p, i1))
        return new GH::ActnCreateObjectFromObject(&p, i1);
    if (name == "SelectionFromLayer" && n == 1 && layerIndex(a[1], p, i1))
        return new GH::ActnSelectionFromLayer(&p, i1);
    if (name == "VignetteObject" && n == 2 && layerIndex(a[1], p, i1) && intArg(a[2], i2))
        return new GH::ActnVignetteObject(&p, i1, i2);
    if (name == "VignetteObjectCentered" && n == 2 && layerIndex(a[1], p, i1) && intArg(a[2], i2))
        return new GH::ActnVignetteObjectCentered(&p, i1, i2);
    if (name == "AutoContrast" && n == 2 && layerIndex(a[1], p, i1) && parseRect(a[2], rect))
        return new GH::ActnAutoContrast(&p, i1, rect);
    if (name == "AutoColor" && n == 2 && layerIndex(a[1], p, i1) && parseRect(a[2], rect))
        return new GH::ActnAutoColor(&p, i1, rect);
    // Old and new operator both come from the arguments. The old one is not read from the layer,
    // so the caller has to give the layer's real operator if the undo is to match the input.
    if (name == "ChangeLayerMixOp" && n == 3 && layerIndex(a[1], p, i1) && byteArg(a[2], b1) && byteArg(a[3], b2))
        return new GH::ActnChangeLayerMixOp(&p, i1, MixOp(b1), MixOp(b2));
    if (name == "ChangeLayerMixTransp" && n == 3 && layerIndex(a[1], p, i1) && intArg(a[2], i2) && intArg(a[3], i3))
        return new GH::ActnChangeLayerMixTransp(&p, i1, i2, i3);
    // The layer list.
    if (name == "AddLayer" && n == 3 && intArg(a[2], i1) && intArg(a[3], i2)) {
        GH::Object* object = objectArg(a[1], p, error);
        // objectArg has already put its own reason into error, so this branch returns null
        // directly instead of calling bad(), which would overwrite it.
        return object ? new GH::ActnAddLayer(&p, object, i1, i2) : nullptr;
    }
    // The remaining three arguments are checked inside the branch; a failure there ends in bad()
    // at once.
    if (name == "AddShadow" && n == 6 && layerIndex(a[1], p, i1) && intArg(a[2], i2) && intArg(a[3], i3)) {
        int32_t transparency = 0, softness = 0;
        uint32_t rgb = 0;
        if (!intArg(a[4], transparency) || !parseARGB(a[5], rgb) || !intArg(a[6], softness))
            return bad();
        // The shadow is created after the last argument has been parsed, so there is no early
        // return between its creation and the action that receives it.
        GH::Object* shadow = GH::Picture::createShadowLayer(p.layer(i1), i2, i3, transparency, rgb, softness);
        if (!shadow) {
            error = "no shadow of layer " + a[1];
            return nullptr;
        }
        return new GH::ActnAddShadow(&p, shadow, i1);
    }
    if (name == "RemoveLayer" && n == 1 && layerIndex(a[1], p, i1))
        return new GH::ActnRemoveLayer(&p, i1);
    // Unknown names, wrong argument counts and arguments that failed to parse all arrive here and
    // share one message.
    return bad();
}

// The paint options before IN: --paint 0xAARRGGBB sets the paint colour.
bool paintOption(Args& args, doubles::InstalledServices& services)
{
    // A missing option is no error and leaves the default paint colour. A lone "--paint" also
    // passes, staying in the list as a plain argument, and the callers' count check then rejects
    // it.
    if (args.size() < 2 || args[0] != "--paint")
        return true;
    uint32_t argb = 0;
    if (!parseARGB(args[1], argb))
        return false;
    services.paintColor.colour.setARGB(argb);
    // Both words are removed so that args[0] is IN for the caller. References into args must be
    // taken after this, as erase moves the elements.
    args.erase(args.begin(), args.begin() + 2);
    return true;
}

// Writes the picture's record to done, then undoes and writes it to undone,
// then redoes and writes it to redone; 0, or 1 with the step that failed.
int writeDoneUndoneRedone(GH::Picture& picture, const std::string& what, const std::string& done,
                          const std::string& undone, const std::string& redone)
{
    std::string error;
    // The lambda shares error with this function, so a failed save leaves its reason for the
    // fail(error) that follows.
    auto save = [&](const std::string& path) {
        return saveRecord(path, [&](GStream& s) { return picture.write(s); }, error);
    };
    // The order matters, because all three files are written from the one live picture: each save
    // has to happen before the next step changes it. The first failure ends the run, and records
    // already written stay on disk.
    if (!save(done))
        return fail(error);
    // The picture must have the command as its latest undoable step, as undo() is called without
    // saying which step is meant. Both callers come here directly after executing it.
    if (!picture.undo())
        return fail(what + ": the undo failed");
    if (!save(undone))
        return fail(error);
    if (!picture.redo())
        return fail(what + ": the redo failed");
    return save(redone) ? 0 : fail(error);
}

int cmdPictureDo(const Args& all)
{
    Args args = all;
    // Declared outside the try block, so the services outlive the picture and whatever its history
    // still holds.
    doubles::InstalledServices services;
    if (!paintOption(args, services))
        return usage("picture-do");
    // Five is the least that can work: IN, the action's name and the three output paths.
    if (args.size() < 5)
        return usage("picture-do");
    // The outputs are counted from the end because the number of action arguments varies. These
    // are references into args, so the list must not change from here on.
    const std::string &in = args[0], &done = args[args.size() - 3], &undone = args[args.size() - 2],
                      &redone = args.back();
    std::string error;
    try {
        // The 1 by 1 size is just a start; openWithHistory brings in the record and prepares the
        // history.
        GH::Picture picture(GSize(1, 1));
        if (!openWithHistory(in, picture, error))
            return fail(error);
        // Kept in this scope and not inside makeAction, since the action may point into it until
        // the redo is done.
        ActionArgs keep;
        // Cuts off IN in front and the three outputs behind: "IN CropPicture 0,0,5,5 D U R" leaves
        // CropPicture and 0,0,5,5, so makeAction sees n as 1.
        const Args actionArgs(args.begin() + 1, args.end() - 3);
        GH::PictureAction* action = makeAction(picture, actionArgs, keep, error);
        // makeAction leaves its reason in error. It is printed ahead of the usage text, which
        // alone would not tell which argument was wrong.
        if (!action) {
            std::fprintf(stderr, "ghtool: %s\n", error.c_str());
            return usage("picture-do");
        }
        // The name is read while the action is still in this function's hands; after executeAction
        // the pointer is not used again. The flush puts the line out before the action runs.
        std::printf("%s\n", action->name().c_str());
        std::fflush(stdout);
        // When the action is not executed, none of the three records is written.
        if (!picture.executeAction(action))
            return fail(actionArgs[0] + ": the action was not executed");
        return writeDoneUndoneRedone(picture, actionArgs[0], done, undone, redone);
    } catch (const GExNoMemory&) {
        // The reference in is still valid here, as args is declared outside the try block.
        return fail("out of memory for the picture of " + in);
    }
}

// What a command points to and does not own, kept until the command ends.
struct CommandArgs {
    // callCommand creates the warp form but the owner is here, so the pointer given to
    // Picture::warp stays good after callCommand returns, through the undo and the redo.
    std::unique_ptr<doubles::WarpFormDouble> warp;
};

// Keeps a mistake in the arguments apart from a command that ran and said no: Bad leads to the
// usage text, Refused to a plain failure, and Done goes on to the records.
enum class Called { Bad, Refused, Done };

Called called(bool answer)
{
    return answer ? Called::Done : Called::Refused;
}

// A layer given to addLayer or addShadow stays the caller's when the
// command answers false: deleted here.
Called addedOrDeleted(bool answer, GH::Layer* layer)
{
    // After a true answer the layer must not be touched here, as it is then the picture's.
    if (!answer)
        delete layer;
    return called(answer);
}

// The picture's undoable command of a (its name first) called on the
// picture; Bad with a reason for an unknown name or arguments.
Called callCommand(GH::Picture& p, const Args& a, CommandArgs& keep, std::string& error)
{
    // As in makeAction, the list must hold at least the name; cmdPictureCommand checks for five
    // arguments before it cuts this part out.
    const std::string& name = a[0];
    const size_t n = a.size() - 1;
    uint8_t b1 = 0, b2 = 0;
    int32_t i1 = 0, i2 = 0, i3 = 0;
    GSize size;
    ClipRect rect;
    GPoint point, point2;
    GColor colour;
    double angle = 0;
    WandTolerance tolerance;
    Deformation d1, d2;
    // The general reason is set in advance, so a branch can return Bad without writing one. A
    // failed image load or a missing shadow replaces it with something more exact.
    error = "bad arguments for " + name;
    // Commands without arguments.
    if (n == 0) {
        using Plain = bool (GH::Picture::*)();
        // Commands of the same signature are listed as member pointers, so a new one needs a row
        // here and its name in the help text below. It must be a bool member without parameters to
        // fit.
        static const struct {
            const char* name;
            Plain call;
        } plain[] = {
            {"rotateLeft", &GH::Picture::rotateLeft},
            {"rotateRight", &GH::Picture::rotateRight},
            {"rotate180", &GH::Picture::rotate180},
            {"flipHorizontally", &GH::Picture::flipHorizontally},
            {"flipVertically", &GH::Picture::flipVertically},
            {"autoContrast", &GH::Picture::autoContrast},
            {"autoColor", &GH::Picture::autoColor},
            {"selectAll", &GH::Picture::selectAll},
            {"clearSelection", &GH::Picture::clearSelection},
            {"invertSelection", &GH::Picture::invertSelection},
            {"createObjectFromSelection", &GH::Picture::createObjectFromSelection},
            {"createObjectFromBackground", &GH::Picture::createObjectFromBackground},
            {"cut", &GH::Picture::cut},
            {"mergeAllLayers", &GH::Picture::mergeAllLayers},
        };
        // A name without a match goes on, but the later tests all ask for at least one argument,
        // so it ends in Bad.
        for (const auto& c : plain)
            if (name == c.name)
                return called((p.*c.call)());
    }
    // Commands on one layer index.
    if (n == 1 && layerIndex(a[1], p, i1)) {
        using OnIndex = bool (GH::Picture::*)(int32_t);
        // The same scheme for members that take a list index, which layerIndex has already
        // checked.
        static const struct {
            const char* name;
            OnIndex call;
        } onIndex[] = {
            {"selectionFromLayer", &GH::Picture::selectionFromLayer},
            {"rotateLayerLeft", &GH::Picture::rotateLayerLeft},
            {"rotateLayerRight", &GH::Picture::rotateLayerRight},
            {"rotateLayer180", &GH::Picture::rotateLayer180},
            {"flipLayerHorizontally", &GH::Picture::flipLayerHorizontally},
            {"flipLayerVertically", &GH::Picture::flipLayerVertically},
            {"duplicateLayer", &GH::Picture::duplicateLayer},
        };
        // No match is normal here, because other commands also take one number. "growSelection 1"
        // on a picture with a layer 1 enters this block, matches nothing, and is handled further
        // down, where intArg sets i1 afresh.
        for (const auto& c : onIndex)
            if (name == c.name)
                return called((p.*c.call)(i1));
        // This command and mergeLayer take the layer itself, so the checked index is turned into a
        // pointer first.
        if (name == "removeLayerWithUndo")
            return called(p.removeLayerWithUndo(p.layer(i1)));
        if (name == "mergeLayer")
            return called(p.mergeLayer(p.layer(i1)));
        if (name == "warp") {
            // The form is stored in keep before the call, and the command gets a borrowed pointer.
            keep.warp.reset(new doubles::WarpFormDouble(p.layer(i1)));
            return called(p.warp(i1, keep.warp.get()));
        }
    }
    // The flag must be exactly "0" or "1". The index is any 32-bit number, not a checked layer
    // index, because -1 is a permitted value according to the help text.
    if (name == "addLayer" && n == 4 && (a[2] == "0" || a[2] == "1") && parsePoint(a[3], point) &&
        intArg(a[4], i1)) {
        std::unique_ptr<PixMapARGB32> image = loadPixMap(a[1], error);
        if (!image)
            return Called::Bad;
        // Unlike objectArg, this places the object at 0,0: the wanted place travels separately, as
        // an argument of addLayer.
        auto* object = new GH::Object(GPoint(0, 0), image->size(), &p);
        object->image()->copyFrom(*image);
        return addedOrDeleted(p.addLayer(object, a[2] == "1", point, i1), object);
    }
    if (name == "addShadow" && n == 6 && layerIndex(a[1], p, i1) && intArg(a[2], i2) && intArg(a[3], i3)) {
        int32_t transparency = 0, softness = 0;
        uint32_t rgb = 0;
        if (!intArg(a[4], transparency) || !parseARGB(a[5], rgb) || !intArg(a[6], softness))
            return Called::Bad;
        // Made after all the arguments have parsed, so each path from here either reports that
        // there is no shadow or hands it to addedOrDeleted, which settles who owns it.
        GH::Object* shadow = GH::Picture::createShadowLayer(p.layer(i1), i2, i3, transparency, rgb, softness);
        if (!shadow) {
            error = "no shadow of layer " + a[1];
            return Called::Bad;
        }
        return addedOrDeleted(p.addShadow(shadow, i1), shadow);
    }
    if (name == "applyPlugin" && n == 3 && layerIndex(a[1], p, i1) && intArg(a[2], i2) && parseRect(a[3], rect))
        return called(p.applyPlugin(i1, i2, rect));
    if (name == "scaleWithUndo" && n == 2 && parseSize(a[1], size) && byteArg(a[2], b1))
        return called(p.scaleWithUndo(size, b1));
    if (name == "resizeCanvas" && n == 3 && parseSize(a[1], size) && byteArg(a[2], b1) && colourArg(a[3], colour))
        return called(p.resizeCanvas(size, b1, colour));
    if (name == "crop" && n == 1 && parseRect(a[1], rect))
        return called(p.crop(rect));
    // The first argument is a true or false flag here, so "2" is refused, whereas the
    // RotatePicture action accepts any byte in that place.
    if (name == "rotate" && n == 3 && (a[1] == "0" || a[1] == "1") && byteArg(a[2], b1) &&
        parseDoubles(a[3], &angle, 1))
        return called(p.rotate(a[1] == "1", b1, angle));
    if (name == "vignetteSelection" && n == 1 && intArg(a[1], i1))
        return called(p.vignetteSelection(i1));
    if (name == "growSelection" && n == 1 && intArg(a[1], i1))
        return called(p.growSelection(i1));
    if (name == "loadSelection" && n == 1)
        return called(p.loadSelection(a[1].c_str()));
    // One parse for both shapes; the name then chooses the member to call.
    if ((name == "selectRectangle" || name == "selectEllipse") && n == 3 && byteArg(a[1], b1) &&
        parseRect(a[2], rect) && intArg(a[3], i1))
        return called(name == "selectRectangle" ? p.selectRectangle(b1, rect, i1) : p.selectEllipse(b1, rect, i1));
    if (name == "selectByColor" && n == 4 && byteArg(a[1], b1) && parsePoint(a[2], point) &&
        wandParams(a[3], a[4], tolerance))
        return called(p.selectByColor(b1, point, tolerance));
    // The index check comes first for the same reason as in makeAction: the corners are set from
    // that layer's deformation.
    if (name == "deformLayer" && n == 4 && layerIndex(a[1], p, i1) && corners(a[3], p.layer(i1)->deformation(), d1) &&
        corners(a[4], p.layer(i1)->deformation(), d2))
        return called(p.deformLayer(i1, a[2].c_str(), d1, d2));
    // Takes two points where the MoveObject action takes two quads.
    if (name == "moveLayer" && n == 3 && layerIndex(a[1], p, i1) && parsePoint(a[2], point) &&
        parsePoint(a[3], point2))
        return called(p.moveLayer(i1, point, point2));
    if (name == "vignetteLayerCentered" && n == 2 && layerIndex(a[1], p, i1) && intArg(a[2], i2))
        return called(p.vignetteLayerCentered(i1, i2));
    // Only the new operator is given, unlike ChangeLayerMixOp, which needs the old one too.
    // setLayerTransparency below does take both values.
    if (name == "setLayerMixOp" && n == 2 && layerIndex(a[1], p, i1) && byteArg(a[2], b1))
        return called(p.setLayerMixOp(i1, MixOp(b1)));
    if (name == "setLayerTransparency" && n == 3 && layerIndex(a[1], p, i1) && intArg(a[2], i2) && intArg(a[3], i3))
        return called(p.setLayerTransparency(i1, i2, i3));
    // The second number is not tested as a layer index; it says how to move the layer and is
    // passed on as it is.
    if (name == "changeLayerOrder" && n == 2 && layerIndex(a[1], p, i1) && intArg(a[2], i2))
        return called(p.changeLayerOrder(i1, i2));
    // There is no layer argument, in contrast to the FloodFill action: the command is given a
    // picture point, the tolerance, the operator and the transparency.
    if (name == "floodFill" && n == 6 && (a[1] == "0" || a[1] == "1") && parsePoint(a[2], point) &&
        wandParams(a[3], a[4], tolerance) && byteArg(a[5], b2) && intArg(a[6], i1))
        return called(p.floodFill(a[1] == "1", point, tolerance, MixOp(b2), i1));
    // Reached by an unknown name, a wrong count or an argument that did not parse, with the reason
    // set at the top.
    return Called::Bad;
}

int cmdPictureCommand(const Args& all)
{
    Args args = all;
    doubles::InstalledServices services;
    // paintOption must run before the count is tested, since it removes two words: with --paint
    // the command line needs seven.
    if (!paintOption(args, services) || args.size() < 5)
        return usage("picture-command");
    const std::string &in = args[0], &done = args[args.size() - 3], &undone = args[args.size() - 2],
                      &redone = args.back();
    std::string error;
    // Takes the picture as a parameter because it is defined before the try block in which the
    // picture is made.
    auto save = [&](GH::Picture& picture, const std::string& path) {
        return saveRecord(path, [&](GStream& s) { return picture.write(s); }, error);
    };
    try {
        GH::Picture picture(GSize(1, 1));
        if (!openWithHistory(in, picture, error))
            return fail(error);
        const Args commandArgs(args.begin() + 1, args.end() - 3);
        // Taken after the record is opened and before the command runs. A true answer does not
        // tell whether an action was executed, so the undo list is counted again afterwards: 0 and
        // then 1 means there is a step to undo, 0 and 0 means there is none.
        const int before = picture.currentModalSession()->undoList().count();
        CommandArgs keep;
        const Called answer = callCommand(picture, commandArgs, keep, error);
        if (answer == Called::Bad) {
            std::fprintf(stderr, "ghtool: %s\n", error.c_str());
            return usage("picture-command");
        }
        // Tested before the count, so a refused command writes no records, not even copies of the
        // input.
        if (answer == Called::Refused)
            return fail(commandArgs[0] + ": the command answered false");
        // This case must not reach writeDoneUndoneRedone, as undo() would find no step of this
        // command to take back.
        if (picture.currentModalSession()->undoList().count() == before) {
            // Nothing executed: all three records are the input's.
            std::printf("none\n");
            // The && stops at the first file that cannot be written, and error then holds that
            // file's reason.
            return save(picture, done) && save(picture, undone) && save(picture, redone) ? 0 : fail(error);
        }
        // Here the caption comes from the history, because the command made its action itself. It
        // has to be read before the undo, which changes what the history offers to undo next.
        std::printf("%s\n", picture.undoName().c_str());
        std::fflush(stdout);
        return writeDoneUndoneRedone(picture, commandArgs[0], done, undone, redone);
    } catch (const GExNoMemory&) {
        return fail("out of memory for the picture of " + in);
    }
}

// A row holds the name, the argument line, the description and the function. The descriptions list
// the names and argument orders that makeAction and callCommand test for, and nothing ties the two
// together, so they must be edited in step.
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
    {"picture-command", "[--paint 0xAARRGGBB] IN COMMAND [ARGS...] DONE UNDONE REDONE",
     "one of the picture's undoable commands on the picture record IN (the default session begun, undo and redo "
     "allowed, the paint colour set), then undo and redo, the record written after each; prints the caption of "
     "the executed action, or none when the command executed nothing (the three records then the input's), and "
     "exits 1 when the command answers false. COMMAND is addLayer IMAGE 0|1 X,Y INDEX (an object of the image, "
     "the clamp flag, the place, the list index or -1) | addShadow INDEX DISTANCE ANGLE TRANSPARENCY 0xRRGGBB "
     "SOFTNESS | warp INDEX (the test warp: red and blue swapped) | applyPlugin INDEX PLUGIN L,T,R,B | "
     "scaleWithUndo WxH INTERPOLATION | resizeCanvas WxH ANCHOR 0xAARRGGBB | crop L,T,R,B | rotate 0|1 "
     "INTERPOLATION RADIANS | rotateLeft | rotateRight | rotate180 | flipHorizontally | flipVertically | "
     "autoContrast | autoColor | selectAll | clearSelection | invertSelection | vignetteSelection SIZE | "
     "growSelection PIXELS | loadSelection PATH | selectRectangle MODE L,T,R,B FEATHER | selectEllipse MODE "
     "L,T,R,B FEATHER | selectByColor MODE X,Y rgb|hsb T1,T2,T3 | selectionFromLayer INDEX | deformLayer INDEX "
     "NAME QUAD QUAD | rotateLayerLeft INDEX | rotateLayerRight INDEX | rotateLayer180 INDEX | "
     "flipLayerHorizontally INDEX | flipLayerVertically INDEX | createObjectFromSelection | "
     "createObjectFromBackground | duplicateLayer INDEX | moveLayer INDEX X,Y X,Y | vignetteLayerCentered INDEX "
     "SIZE | setLayerMixOp INDEX MIXOP | setLayerTransparency INDEX OLD NEW | removeLayerWithUndo INDEX | cut | "
     "changeLayerOrder INDEX HOW | mergeLayer INDEX | mergeAllLayers | floodFill 0|1 X,Y rgb|hsb T1,T2,T3 MIXOP "
     "TRANSPARENCY (a picture point); a layer is its list index, a QUAD as for picture-do",
     cmdPictureCommand},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
