// ghtool subcommands over the gradient store: the gradients of a folder, the
// colours of one at positions, and its preview.

#include <cstdio>
#include <memory>

#include "GhTool.h"
#include "Gradients.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// Takes "--data DIR" out of the arguments; the program's folder without it.
bool takeDataFolder(Args& args, std::string& folder)
{
    // Removes the option and its value from args, so callers can index their positional arguments
    // wherever the option stood: "--data D 0 0 100 50" leaves "0 0 100 50". The result is false
    // when --data comes last without a value.
    folder = Gradients::programFolder();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--data")
            continue;
        if (i + 1 >= args.size())
            return false;
        folder = args[i + 1];
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        // Stops at the first --data. A second one stays in args, where the caller refuses it as a
        // surplus or malformed argument.
        return true;
    }
    return true;
}

bool parseUnsigned(const std::string& text, uint32_t& value)
{
    long long v = 0;
    // The wider type lets -1 be refused instead of turning into 4294967295, which is itself still
    // accepted.
    if (!parseInt(text, v) || v < 0 || v > 0xFFFFFFFFLL)
        return false;
    value = uint32_t(v);
    return true;
}

// Negative numbers pass here; whether an index exists is decided by the store, and the commands
// report a null from store.at as a missing gradient.
bool parseIndex(const std::string& text, int& index)
{
    long long v = 0;
    if (!parseInt(text, v) || v < -2147483648LL || v > 2147483647LL)
        return false;
    index = int(v);
    return true;
}

int cmdGradients(const Args& given)
{
    // A copy, because takeDataFolder erases from the list it is given.
    Args args = given;
    std::string folder;
    if (!takeDataFolder(args, folder) || !args.empty())
        return usage("gradients");
    Gradients store(folder);
    for (int i = 0; i < store.count(); ++i)
        std::printf("%d\t%s\t%d\n", i, store.at(i)->name().c_str(), Gradients::stopCount(store.at(i)));
    return 0;
}

int cmdGradientAt(const Args& given)
{
    Args args = given;
    std::string folder;
    int index = 0;
    uint32_t lo = 0, hi = 0;
    if (!takeDataFolder(args, folder) || args.size() < 4)
        return usage("gradient-at");
    if (!parseIndex(args[0], index))
        return fail("INDEX must be a 32-bit number");
    if (!parseUnsigned(args[1], lo) || !parseUnsigned(args[2], hi))
        return fail("LO and HI must be unsigned 32-bit numbers");
    // All positions are parsed before the store is opened or a line printed, so one bad POS
    // produces an error and no partial output.
    std::vector<uint32_t> positions;
    for (std::size_t i = 3; i < args.size(); ++i) {
        uint32_t pos = 0;
        if (!parseUnsigned(args[i], pos))
            return fail("each POS must be an unsigned 32-bit number");
        positions.push_back(pos);
    }
    Gradients store(folder);
    const Gradient* g = store.at(index);
    if (!g)
        return fail("no gradient at index " + args[0]);
    for (uint32_t pos : positions)
        std::printf("0x%08X\n", Gradients::colorAt(g, lo, hi, pos));
    return 0;
}

int cmdGradientDraw(const Args& given)
{
    Args args = given;
    std::string folder;
    int index = 0;
    GSize size;
    if (!takeDataFolder(args, folder) || args.size() != 3)
        return usage("gradient-draw");
    if (!parseIndex(args[0], index))
        return fail("INDEX must be a 32-bit number");
    // The sides are tested for being positive before the area is compared, since two negative
    // sides would give a positive product. The cast keeps the product from overflowing int.
    if (!parseSize(args[1], size) || size.width <= 0 || size.height <= 0 || int64_t(size.width) * size.height > (int64_t(1) << 26))
        return fail("WxH must be a positive size of at most 2^26 pixels");
    Gradients store(folder);
    if (!store.at(index))
        return fail("no gradient at index " + args[0]);
    // Three runs of 256 entries, each mapping a value to itself: entry 300 holds 300 & 0xFF, or
    // 44. The preview's colours thus go through the tables unchanged.
    uint8_t identity[768];
    for (int i = 0; i < 768; ++i)
        identity[i] = uint8_t(i & 0xFF);
    PixMapARGB32 map(size);
    store.draw(index, map, identity);
    std::string error;
    if (!savePixMap(args[2], map, error))
        return fail(error);
    return 0;
}

const Command kCommands[] = {
    {"gradients", "[--data DIR]",
     "list the gradient store of DIR (default the program's gradients folder): INDEX<TAB>NAME<TAB>STOPS", cmdGradients},
    {"gradient-at", "INDEX LO HI POS... [--data DIR]",
     "print Gradients::colorAt of gradient INDEX over LO..HI at each POS as 0xTTBBGGRR, one a line", cmdGradientAt},
    {"gradient-draw", "INDEX WxH OUT [--data DIR]",
     "write the preview of gradient INDEX (identity gamma) as PAM, or PPM for a .ppm name", cmdGradientDraw},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
