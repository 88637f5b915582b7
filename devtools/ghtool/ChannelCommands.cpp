// ghtool subcommands over the 8-bit channels and the tone operations: grow
// and blur take and give PGM (or one-channel PAM) files; the colour
// commands take PPM, PGM or PAM and write PPM when OUT is named .ppm, else PAM.

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "GException.h"
#include "GhTool.h"
#include "PixChannel.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// Loads the plane of args.front() into a channel, applies the operation
// with the integer argument args[1] and saves the channel to args.back().
int channelFile(const Args& args, const char* name, const std::function<bool(PixChannel&, int)>& operation)
{
    long long amount = 0;
    // args[1] is read without a check of the count, so callers must have checked it first. A bad
    // amount is refused before any file is opened.
    if (!parseInt(args[1], amount) || amount < INT32_MIN || amount > INT32_MAX)
        return fail(std::string(name) + ": the amount must be a 32-bit integer");
    std::string error;
    GrayPlane plane;
    if (!loadGrayPlane(args.front(), plane, error))
        return fail(error);
    try {
        // The channel gets the plane's size, and both copies move plane.bytes.size() bytes. An
        // operation must therefore leave the channel's dimensions as they are.
        PixChannel channel(GSize(plane.width, plane.height));
        if (!plane.bytes.empty())
            std::memcpy(channel.pixels(), plane.bytes.data(), plane.bytes.size());
        // On failure the function returns before saving, so the output file is not touched.
        if (!operation(channel, int(amount)))
            return fail(std::string(name) + " failed");
        std::memcpy(plane.bytes.data(), channel.pixels(), plane.bytes.size());
    } catch (const GExNoMemory&) {
        // Turns a failed allocation, in the channel or in the operation, into an ordinary error of
        // the command.
        return fail(std::string(name) + ": out of memory for the channel");
    }
    return saveGrayPlane(args.back(), plane, error) ? 0 : fail(error);
}

// The operation changes the loaded picture in place and has no way to report failure; only loading
// and saving can fail the command. Callers check the argument count first.
int colourFile(const Args& args, const std::function<void(PixMapARGB32&)>& operation)
{
    std::string error;
    std::unique_ptr<PixMapARGB32> map = loadPixMap(args.front(), error);
    if (!map)
        return fail(error);
    operation(*map);
    return savePixMap(args.back(), *map, error) ? 0 : fail(error);
}

// The check for three arguments is what lets channelFile read args[1] and take the last argument
// as the output.
int cmdGrow(const Args& args)
{
    if (args.size() != 3)
        return usage("grow");
    return channelFile(args, "grow", [](PixChannel& c, int amount) { return c.grow(amount); });
}

// Passes the amount on unchecked as the radius; a radius that blur refuses comes back as false and
// is reported by channelFile.
int cmdBlur(const Args& args)
{
    if (args.size() != 3)
        return usage("blur");
    return channelFile(args, "blur", [](PixChannel& c, int radius) { return c.blur(radius, false); });
}

// Needs only the two paths, so the lambda takes no parameter from the command line.
int cmdAutoContrast(const Args& args)
{
    if (args.size() != 2)
        return usage("autocontrast");
    return colourFile(args, [](PixMapARGB32& m) { m.autoContrast(); });
}

int cmdAutoColor(const Args& args)
{
    if (args.size() != 2)
        return usage("autocolor");
    return colourFile(args, [](PixMapARGB32& m) { m.autoColor(); });
}

int cmdAverage(const Args& args)
{
    if (args.size() != 2)
        return usage("average");
    // Parsed before the picture is loaded, so that a malformed rectangle fails without reading the
    // file.
    ClipRect rect;
    if (!parseRect(args[1], rect))
        return fail("the rectangle must be L,T,R,B with four integers");
    std::string error;
    std::unique_ptr<PixMapARGB32> map = loadPixMap(args[0], error);
    if (!map)
        return fail(error);
    const GColor c = map->averageColor(rect);
    // The shift brings a component down to the 0 to 255 range by dropping its low byte: 65535
    // prints as 255 and 32768 as 128.
    std::printf("%d %d %d\n", c.red >> 8, c.green >> 8, c.blue >> 8);
    return 0;
}

// The names are repeated in the usage() calls above and must be changed together.
const Command kCommands[] = {
    {"grow", "IN.pgm AMOUNT OUT.pgm", "grow the non-zero area of a grey plane by AMOUNT pixels (negative shrinks)",
     cmdGrow},
    {"blur", "IN.pgm RADIUS OUT.pgm", "Gaussian blur of a grey plane as the selection and alpha blur do it",
     cmdBlur},
    {"autocontrast", "IN OUT", "stretch red, green and blue with one range that clips 2 % at each end",
     cmdAutoContrast},
    {"autocolor", "IN OUT", "stretch red, green and blue each with its own range that clips 2 % at each end",
     cmdAutoColor},
    {"average", "IN L,T,R,B", "print the average 'R G B' of the rectangle's pixels inside the picture",
     cmdAverage},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
