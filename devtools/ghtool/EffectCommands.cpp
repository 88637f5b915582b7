// ghtool subcommands over the attached effect of a layer: the effect
// gradient into a paint mask, and the paint effect laid through a picture's
// selection. Both run the layer's own code with the shared doubles standing
// in for the gradient store, the paint colour and the paint effect.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "EffectDoubles.h"
#include "GException.h"
#include "GhTool.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "Selection.h"

namespace ghtool {
namespace {

// Takes only 0 and 1, and leaves flag untouched otherwise, so a 2 is a usage error and not a
// "true".
bool parseFlag(const std::string& text, bool& flag)
{
    long long v = 0;
    if (!parseInt(text, v) || (v != 0 && v != 1))
        return false;
    flag = v == 1;
    return true;
}

// Attaches the paint effect to a plain white object, lets the layer draw the gradient into the
// paint mask and saves a copy of that mask.
int cmdEffectGradient(const Args& args)
{
    if (args.size() != 9)
        return usage("effect-gradient");
    long long type = 0, reps = 0, count = 0;
    GSize size;
    GPoint from, to;
    doubles::GradientPanelDouble panel;
    // The two flags are written straight into the panel. The numbers pass through long long first,
    // so that they are checked against their ranges before they are narrowed to int below.
    if (!parseInt(args[0], type) || type < 0 || type > 4 || !parseSize(args[1], size) || size.width < 1 ||
        size.height < 1 || !parsePoint(args[2], from) || !parsePoint(args[3], to) ||
        !parseFlag(args[4], panel.repeatOn) || !parseInt(args[5], reps) || reps < 0 || reps > INT32_MAX ||
        !parseFlag(args[6], panel.limit) || !parseInt(args[7], count) || count < 2 || count > 1000)
        return usage("effect-gradient");
    panel.type = int(type);
    panel.reps = int(reps);
    panel.count = int(count);
    // Declared ahead of the layer and outside the try block, so the doubles are still installed
    // when the layer is destroyed, also after an exception.
    doubles::InstalledServices services;
    try {
        GH::Object layer(GPoint(0, 0), size, nullptr);
        layer.fill(GColor(255, 255, 255, 255));
        if (!layer.attachEffect(new doubles::EffectDouble(kFxPaintId), 1))
            return fail("the paint effect could not be attached to a " + args[1] + " object");
        // The result is kept and looked at only after the effect has been detached, so that
        // success and failure take the same way out.
        const bool ok = layer.fillGradient(from, to, panel, false);
        GrayPlane plane;
        plane.width = size.width;
        plane.height = size.height;
        const uint8_t* mask = layer.paintMask()->pixels();
        // The mask is read as width times height bytes without gaps between rows. The product is
        // formed in 64 bits: 50000 x 50000 is 2500000000, more than an int holds. The copy must be
        // made before detachEffect, as the mask comes with the attached effect.
        plane.bytes.assign(mask, mask + int64_t(size.width) * size.height);
        layer.detachEffect(false, false, true);
        if (!ok)
            return fail("the gradient fill failed");
        std::string error;
        return saveGrayPlane(args[8], plane, error) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory for a " + args[1] + " object");
    }
}

int cmdEffectPaint(const Args& args)
{
    // The option stands before OUT, so OUT is the fifth or the sixth word; args.back() below
    // covers both.
    const bool object = args.size() == 6 && args[4] == "--object";
    if (args.size() != 5 && !object)
        return usage("effect-paint");
    uint32_t argb = 0;
    if (!parseARGB(args[2], argb) || (args[3] != "keep" && args[3] != "discard"))
        return usage("effect-paint");
    const bool keep = args[3] == "keep";
    std::string error;
    std::unique_ptr<PixMapARGB32> in = loadPixMap(args[0], error);
    if (!in)
        return fail(error);
    GrayPlane mask;
    if (!loadGrayPlane(args[1], mask, error))
        return fail(error);
    // The mask is copied byte for byte into a selection of the picture's size, so a larger one
    // would write past its end and a smaller one would leave part of it unset.
    if (mask.width != in->width() || mask.height != in->height())
        return fail(args[1] + ": the mask differs in size from " + args[0]);
    doubles::InstalledServices services;
    services.paintColor.colour.setARGB(argb);
    try {
        GH::Picture picture(in->size());
        picture.background()->image()->copyFrom(*in);
        Selection& selection = *picture.selection();
        std::copy(mask.bytes.begin(), mask.bytes.end(), selection.pixels());
        // The bytes were written directly into the selection, which does not update its bounds, so
        // they are worked out anew before the effect relies on the selection.
        selection.recomputeBounds();
        GH::Layer* layer = picture.background();
        if (object) {
            // The object gets its own copy of the image and goes in on top of the other layers.
            // From here on layer points to it, and the background stays unpainted.
            layer = new GH::Object(GPoint(0, 0), in->size(), &picture);
            layer->image()->copyFrom(*in);
            picture.insertLayer(layer, picture.layerCount());
        }
        if (!layer->attachEffect(new doubles::EffectDouble(kFxPaintId), 0))
            return fail("the paint effect could not be attached");
        // The order matters: the effect is applied, then detached with keep deciding whether the
        // result stays, and only then is the image saved.
        layer->applyEffect(layer->effectRect());
        layer->detachEffect(keep, false, true);
        return savePixMap(args.back(), *layer->image(), error) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory for a picture of " + args[0]);
    }
}

const Command kCommands[] = {
    {"effect-gradient", "TYPE WxH X1,Y1 X2,Y2 REPEAT REPETITIONS LIMIT COUNT OUT.pgm",
     "the effect gradient of TYPE (0 linear, 1 circular, 2 conical, 3 square, 4 rectangle) into the fresh paint "
     "mask of a WxH object, with the test gradient (transparency 255 - 255 i / t); REPEAT and LIMIT 0 or 1, "
     "COUNT 2..1000; writes the mask",
     cmdEffectGradient},
    {"effect-paint", "IN MASK.pgm 0xAARRGGBB keep|discard [--object] OUT",
     "the paint effect in the colour on the background of a picture of IN whose selection is MASK (or on an "
     "object of IN at 0,0), applied over the effect rectangle and detached keeping the result or not; OUT "
     "gets that layer's image",
     cmdEffectPaint},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
