// ghtool subcommands over GColor and HSB.

#include <cstdio>

#include "GColor.h"
#include "GhTool.h"

namespace ghtool {
namespace {

int cmdHsb(const Args& args)
{
    if (args.size() != 3)
        return usage("hsb");
    unsigned char bytes[3];
    // Parses into long long and checks the range before narrowing, so 256 or -1 is refused and
    // does not wrap to another byte.
    for (int i = 0; i < 3; ++i) {
        long long v = 0;
        if (!parseInt(args[static_cast<size_t>(i)], v) || v < 0 || v > 255)
            return fail("R, G and B must be bytes from 0 to 255");
        bytes[i] = static_cast<unsigned char>(v);
    }
    // The colour is built opaque, with 255 as its last component; only the three HSB values are
    // printed.
    const HSB hsb(GColor(bytes[0], bytes[1], bytes[2], 255));
    std::printf("%.12f %.12f %.12f\n", hsb.hue, hsb.saturation, hsb.brightness);
    return 0;
}

const Command kCommands[] = {
    {"hsb", "R G B", "print the hue, saturation and brightness of the colour of bytes R G B", cmdHsb},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
