// ghtool brush-stroke: one brush stroke painted into a layer of a picture
// record, in any of the four dab modes, with the images it works on dumped
// before and after.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BrushArgs.h"
#include "Config.h"
#include "EffectSrv.h"
#include "FxTable.h"
#include "GModule.h"
#include "GhTool.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "Selection.h"

namespace ghtool {
namespace {

// A null channel is not an error here: a plane without pixels is passed on for saving.
bool saveChannel(const std::string& path, const Selection* channel, std::string& error)
{
    GrayPlane plane;
    if (channel) {
        plane.width = channel->width();
        plane.height = channel->height();
        plane.bytes.assign(channel->pixels(), channel->pixels() + size_t(plane.width) * size_t(plane.height));
    }
    return saveGrayPlane(path, plane, error);
}

// With the prefix "out", the images before the stroke are named out.0.sel.pgm and so on, those
// after it out.sel.pgm. The selection is dumped in both mode groups, the paint mask and effect
// image only when painting.
bool dumpImages(const std::string& prefix, bool before, GH::Layer& layer, bool paintModes, std::string& error)
{
    const std::string at = prefix + (before ? ".0." : ".");
    const Selection* selection = layer.picture() ? layer.picture()->selection() : nullptr;
    if (!saveChannel(at + "sel.pgm", selection, error))
        return false;
    // In the selection modes the layer image is written only before the stroke; afterwards this
    // returns true without writing.
    if (!paintModes)
        return !before || savePAM(at + "unaltered.pam", *layer.image(), error);
    if (!saveChannel(at + "mask.pgm", layer.paintMask(), error))
        return false;
    if (layer.effectImage() && !savePAM(at + "effect.pam", *layer.effectImage(), error))
        return false;
    // While an effect is attached, the unaltered picture comes from image(true). It is written
    // only before the stroke, and a layer without one is no failure.
    return !before || !layer.image(true) || savePAM(at + "unaltered.pam", *layer.image(true), error);
}

void printState(const GH::Brush& brush)
{
    if (brush.hasNoLastPoint())
        std::printf("state last=none");
    else
        std::printf("state last=%d,%d", brush.lastX(), brush.lastY());
    std::printf(" fade=%d colour=%06X hsv=%.6f,%.6f,%.6f\n", brush.fadeLevel(), brush.colour().getRGB(), brush.hue(),
                brush.saturation(), brush.brightness());
}

// brush-stroke IN.rec BRUSH --mode M [--layer I] [--effect ID] [--colour 0xRRGGBB] [--seed N]
//              [--dump PREFIX] X,Y X,Y...
int cmdBrushStroke(const Args& args)
{
    if (args.empty())
        return usage("brush-stroke");
    std::size_t pos = 1;
    std::string error;
    // The brush words must come right after the record. parseBrushArg moves pos past them, and the
    // loop below reads on from there.
    std::unique_ptr<GH::Brush> brush = parseBrushArg(args, pos, error);
    if (!brush)
        return fail(error);
    std::string mode, dump;
    long long layerIndex = 0, effectId = 36, colour = 0, seed = 1;
    std::vector<GPoint> points;
    // The numeric options test the next word inside the condition and step over it only if it
    // fits. A value that does not fit makes the branch fail, and the option word itself is then
    // tried as a point.
    for (; pos < args.size(); ++pos) {
        const std::string& a = args[pos];
        const bool more = pos + 1 < args.size();
        GPoint p;
        if (a == "--mode" && more)
            mode = args[++pos];
        else if (a == "--layer" && more && parseInt(args[pos + 1], layerIndex))
            ++pos;
        else if (a == "--effect" && more && parseInt(args[pos + 1], effectId) && effectId >= 0 && effectId < 256)
            ++pos;
        else if (a == "--colour" && more && parseInt(args[pos + 1], colour) && colour >= 0 && colour <= 0xFFFFFF)
            ++pos;
        else if (a == "--seed" && more && parseInt(args[pos + 1], seed) && seed >= 0 && seed <= UINT32_MAX)
            ++pos;
        else if (a == "--dump" && more)
            dump = args[++pos];
        else if (parsePoint(a, p))
            points.push_back(p);
        else
            return usage("brush-stroke");
    }
    // The position in this table is the mode number passed to drawLine, and the test for the paint
    // modes relies on paint and erase being 0 and 1, so the order must stay.
    const char* const kModes[] = {"paint", "erase", "seladd", "selsub"};
    int modeValue = -1;
    for (int i = 0; i < 4; ++i)
        if (mode == kModes[i])
            modeValue = i;
    if (modeValue < 0 || points.empty())
        return usage("brush-stroke");
    GH::Picture picture(GSize(1, 1));
    if (!loadPicture(args[0], picture, error))
        return fail(error);
    // A negative index is kept away from picture.layer() and ends in the same message as a layer
    // that does not exist.
    GH::Layer* layer = layerIndex >= 0 ? picture.layer(int(layerIndex)) : nullptr;
    if (!layer)
        return fail("the picture has no layer " + std::to_string(layerIndex));
    const bool paintModes = modeValue <= 1;
    bool paintColour = false;
    std::unique_ptr<GH::EffectSrv> service;
    // Only paint and erase need an effect on the layer; the selection modes run without an effect
    // service.
    if (paintModes) {
        std::size_t count = 0;
        const GH::EffectClass* rows = fx::effectClasses(count);
        service = std::make_unique<GH::EffectSrv>(getModuleFileName().getPath(), rows, count);
        Effect* effect = service->createEffect(EffectId(effectId), -1);
        if (!effect)
            return fail("effect " + std::to_string(effectId) + " names no effect");
        // True for effect 36, which is also the default when --effect is not given.
        paintColour = effect->id() == 36;
        // An effect the layer refuses is still held only here, so it is deleted before the command
        // fails.
        if (!layer->attachEffect(effect, 1)) {
            delete effect;
            return fail("the effect does not attach");
        }
    }
    theConfig.paintColor = GColor();
    // The colour was limited to 0xFFFFFF, so the top byte of the value set here is zero.
    theConfig.paintColor.setARGB(uint32_t(colour));
    const GH::PaintColourSource before = GH::setPaintColourSource([] { return theConfig.paintColor; });
    brush->seedRandom(uint32_t(seed));
    // Runs after the effect is attached and before the first dab, so the dump shows the mask and
    // effect image the stroke starts from.
    if (!dump.empty() && !dumpImages(dump, true, *layer, paintModes, error)) {
        if (paintModes)
            layer->detachEffect(true, true, true);
        return fail(error);
    }
    brush->beginStroke();
    // Three points give two segments, 0 to 1 and 1 to 2. A single point still gets one pass
    // through the i == 0 test, with a line from the point to itself.
    for (std::size_t i = 0; i + 1 < points.size() || i == 0; ++i) {
        const GPoint& to = i + 1 < points.size() ? points[i + 1] : points[i];
        brush->drawLine(layer, points[i].x, points[i].y, to.x, to.y, uint8_t(modeValue), paintColour);
        printState(*brush);
    }
    GH::setPaintColourSource(before);
    // The dump has to come before the effect is detached, as it reads the layer's paint mask and
    // effect image. Its result is kept so that a failed dump is reported only after detaching.
    const bool dumped = dump.empty() || dumpImages(dump, false, *layer, paintModes, error);
    // The layer holds the effect but does not own it.
    if (paintModes)
        layer->detachEffect(true, true, true);
    if (!dumped)
        return fail(error);
    return 0;
}

const Command kCommands[] = {
    {"brush-stroke",
     "IN.rec BRUSH --mode paint|erase|seladd|selsub [--layer I] [--effect ID] [--colour 0xRRGGBB] [--seed N] "
     "[--dump PREFIX] X,Y X,Y...",
     "a brush stroke through the mask corners (layer pixels) on layer I of the picture record, the state after each "
     "segment",
     cmdBrushStroke},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
