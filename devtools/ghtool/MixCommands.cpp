// ghtool subcommands over the mix operations and the fills.

#include <memory>
#include <string>

#include "GException.h"
#include "GhTool.h"
#include "MixOp.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// The arguments all three mixes begin with: CODE (a byte; unknown codes act
// as Normal), TRANSPARENCY (a percent 0..100), BASE and UPPER of one size
// (PPM and PGM count as opaque).
struct MixInputs {
    MixOp op = 0;
    int percent = 0;
    std::unique_ptr<PixMapARGB32> lower, upper;
};

// 0, or the exit code after the reason went to stderr.
int loadMixInputs(const Args& args, MixInputs& in)
{
    long long c = 0, t = 0;
    if (!parseInt(args[0], c) || c < 0 || c > 255 || !parseInt(args[1], t) || t < 0 || t > 100)
        return fail("CODE must be a byte and TRANSPARENCY a percent from 0 to 100");
    in.op = MixOp(c);
    in.percent = int(t);
    std::string error;
    if (!(in.lower = loadPixMap(args[2], error)) || !(in.upper = loadPixMap(args[3], error)))
        return fail(error);
    if (in.lower->size() != in.upper->size())
        return fail(args[2] + " and " + args[3] + " differ in size");
    return 0;
}

int cmdMix(const Args& args)
{
    if (args.size() != 5 && args.size() != 6)
        return usage("mix");
    MixInputs in;
    if (const int code = loadMixInputs(args, in))
        return code;
    std::string error;
    GrayPlane mask;
    if (args.size() == 6) {
        if (!loadGrayPlane(args[4], mask, error))
            return fail(error);
        if (mask.width != in.lower->width() || mask.height != in.lower->height())
            return fail(args[4] + ": the mask differs in size from the images");
    }
    // Into the lower image itself, as the effect preview mixes in place.
    PixMapARGB32& lower = *in.lower;
    lower.mix(lower, *in.upper, mask.bytes.empty() ? nullptr : mask.bytes.data(), in.percent, in.op, 0, 0,
              lower.width(), lower.height());
    return savePixMap(args.back(), lower, error) ? 0 : fail(error);
}

// The colour mixes of every pixel pair, written over the upper image.
int runColorMix(const Args& args, const char* name,
                void (*mixRun)(uint32_t*, const uint32_t*, const uint32_t*, int64_t, MixOp, int))
{
    if (args.size() != 5)
        return usage(name);
    MixInputs in;
    if (const int code = loadMixInputs(args, in))
        return code;
    PixMapARGB32& upper = *in.upper;
    mixRun(upper.argb(), in.lower->argb(), upper.argb(), int64_t(upper.width()) * upper.height(), in.op, in.percent);
    std::string error;
    return savePixMap(args[4], upper, error) ? 0 : fail(error);
}

int cmdMixColors(const Args& args)
{
    return runColorMix(args, "mix-colors", mixColorsPixels);
}

int cmdMixColorsAlpha(const Args& args)
{
    return runColorMix(args, "mix-colors-alpha", mixColorsWithAlphaPixels);
}

int cmdFill(const Args& args)
{
    if (args.size() != 3)
        return usage("fill");
    GSize size;
    uint32_t colour = 0;
    if (!parseSize(args[0], size) || PixMap::storageSize(size, 32) < 0)
        return fail("size must be WxH with two counts");
    if (!parseARGB(args[1], colour))
        return fail("colour must be a 32-bit value 0xAARRGGBB");
    try {
        PixMapARGB32 map(size);
        GColor c;
        c.setARGB(colour);
        map.fill(c);
        std::string error;
        return savePixMap(args[2], map, error) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory for a " + args[0] + " map");
    }
}

const Command kCommands[] = {
    {"mix", "CODE TRANSPARENCY BASE UPPER [MASK.pgm] OUT",
     "lay UPPER over BASE with mix operation CODE (0..18) at TRANSPARENCY percent through the mask; OUT is PPM "
     "when named .ppm, else PAM",
     cmdMix},
    {"mix-colors", "CODE TRANSPARENCY BASE UPPER OUT",
     "mixColors of every pixel pair (the result's alpha is 0)", cmdMixColors},
    {"mix-colors-alpha", "CODE TRANSPARENCY BASE UPPER OUT", "mixColorsWithAlpha of every pixel pair",
     cmdMixColorsAlpha},
    {"fill", "WxH 0xAARRGGBB OUT", "a map of the size filled with the colour", cmdFill},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
