// ghtool subcommands over GSeededNoise.

#include <cstdio>

#include "GSeededNoise.h"
#include "GhTool.h"

namespace ghtool {
namespace {

// Turns the four arguments into checked numbers, with parseInt32 reading in 64 bits and narrowing
// only after the range test, then seeds one generator and prints the noise value of position after
// position, one a line.
bool parseInt32(const std::string& text, int& value)
{
    long long v = 0;
    if (!parseInt(text, v) || v < -2147483648LL || v > 2147483647LL)
        return false;
    value = static_cast<int>(v);
    return true;
}

int cmdNoise(const Args& args)
{
    int seed = 0;
    long long range = 0;
    int first = 0;
    int last = 0;
    if (args.size() != 4)
        return usage("noise");
    if (!parseInt32(args[0], seed))
        return fail("SEED must be a signed 32-bit number");
    if (!parseInt(args[1], range) || range < 0 || range > 0xffffffffLL)
        return fail("RANGE must be an unsigned 32-bit number");
    if (!parseInt32(args[2], first) || !parseInt32(args[3], last) || first > last)
        return fail("FIRST and LAST must be signed 32-bit positions with FIRST <= LAST");
    // Widened before subtracting, since LAST - FIRST can reach 4294967295; a difference of
    // 99999999 still passes and gives 100000000 lines.
    if (static_cast<long long>(last) - first >= 100000000LL)
        return fail("at most 100000000 positions");
    GSeededNoise noise(1);
    noise.setSeed(seed);
    // A 64-bit counter can step past LAST = 2147483647 and so end the loop.
    for (long long p = first; p <= last; ++p)
        std::printf("%u\n", noise.value(static_cast<unsigned int>(range), static_cast<int>(p)));
    return 0;
}

const Command kCommands[] = {
    {"noise", "SEED RANGE FIRST LAST",
     "print GSeededNoise::value(RANGE, p) after setSeed(SEED) for p from FIRST to LAST, one a line", cmdNoise},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
