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

// CODE (a byte: any code acts, unknown ones as Normal) and TRANSPARENCY
// (a percent 0..100).
bool parseMixArgs(const std::string& code, const std::string& transparency, MixOp& op, int& percent)
{
    long long c = 0, t = 0;
    if (!parseInt(code, c) || c < 0 || c > 255 || !parseInt(transparency, t) || t < 0 || t > 100)
        return false;
    op = MixOp(c);
    percent = int(t);
    return true;
}

struct Pair {
    std::unique_ptr<PixMapARGB32> lower, upper;
};

// BASE and UPPER of one size; PPM and PGM count as opaque.
bool loadPair(const std::string& base, const std::string& upper, Pair& pair, std::string& error)
{
    pair.lower = loadPixMap(base, error);
    if (!pair.lower)
        return false;
    pair.upper = loadPixMap(upper, error);
    if (!pair.upper)
        return false;
    if (pair.lower->size() != pair.upper->size()) {
        error = base + " and " + upper + " differ in size";
        return false;
    }
    return true;
}

int cmdMix(const Args& args)
{
    if (args.size() != 5 && args.size() != 6)
        return usage("mix");
    MixOp op = 0;
    int percent = 0;
    if (!parseMixArgs(args[0], args[1], op, percent))
        return fail("CODE must be a byte and TRANSPARENCY a percent from 0 to 100");
    std::string error;
    Pair pair;
    if (!loadPair(args[2], args[3], pair, error))
        return fail(error);
    GrayPlane mask;
    if (args.size() == 6) {
        if (!loadGrayPlane(args[4], mask, error))
            return fail(error);
        if (mask.width != pair.lower->width() || mask.height != pair.lower->height())
            return fail(args[4] + ": the mask differs in size from the images");
    }
    const PixMapARGB32& lower = *pair.lower;
    try {
        PixMapARGB32 out(lower.size());
        out.mix(lower, *pair.upper, mask.bytes.empty() ? nullptr : mask.bytes.data(), percent, op, 0, 0,
                lower.width(), lower.height());
        return savePixMap(args.back(), out, error) ? 0 : fail(error);
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
}

// The colour mixes of every pixel pair, written over the upper image.
int runColorMix(const Args& args, const char* name,
                void (*mixRun)(uint32_t*, const uint32_t*, const uint32_t*, int64_t, MixOp, int))
{
    if (args.size() != 5)
        return usage(name);
    MixOp op = 0;
    int percent = 0;
    if (!parseMixArgs(args[0], args[1], op, percent))
        return fail("CODE must be a byte and TRANSPARENCY a percent from 0 to 100");
    std::string error;
    Pair pair;
    if (!loadPair(args[2], args[3], pair, error))
        return fail(error);
    PixMapARGB32& upper = *pair.upper;
    mixRun(upper.argb(), pair.lower->argb(), upper.argb(), int64_t(upper.width()) * upper.height(), op, percent);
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
