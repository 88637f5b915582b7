// ghtool subcommands over GString.

#include <cstdio>
#include <string>

#include "GString.h"
#include "GhTool.h"

namespace ghtool {
namespace {

// Takes exactly three arguments; either of the last two may be an empty string, which is passed on
// as it is.
int cmdStrReplace(const Args& args)
{
    if (args.size() != 3)
        return usage("str-replace");
    GString result = GString(args[0].c_str()).replaceAll(args[1].c_str(), args[2].c_str());
    // Written by length and not as a C string, so the output shows what the result itself counts
    // as its content.
    std::fwrite(result.data(), 1, static_cast<size_t>(result.length()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

int cmdStrSplit(const Args& args)
{
    if (args.size() != 2)
        return usage("str-split");
    // The brackets mark where each piece starts and ends: spaces at the edges stay visible, and an
    // empty piece would print as [].
    for (const GString& piece : GString(args[0].c_str()).split(args[1].c_str()))
        std::printf("[%s]\n", piece.c_str());
    return 0;
}

int cmdStrFormatLen(const Args& args)
{
    long long n = 0;
    long long cap = 0;
    if (args.size() != 1 && !(args.size() == 3 && args[1] == "--buf"))
        return usage("str-format-len");
    if (!parseInt(args[0], n) || n < 0 || n > (1 << 24))
        return fail("N must be a count from 0 to 16777216");
    // A power of two shares no bit with the number below it: 8 & 7 is 0 and passes, 12 & 11 is 8
    // and is refused. As 0 is refused too, cap is 0 below only when --buf was not given.
    if (args.size() == 3 && (!parseInt(args[2], cap) || cap < 1 || cap > (1 << 24) || (cap & (cap - 1))))
        return fail("CAP must be a power of two from 1 to 16777216");
    // Built from CAP - 1 characters, the buffer holds exactly CAP bytes.
    GString s = cap ? GString(std::string(static_cast<size_t>(cap - 1), 'y').c_str()) : GString();
    std::string text(static_cast<size_t>(n), 'x');
    // With CAP 8, an N of 7 and its terminator just fill the buffer, while 8 is the first length
    // that does not fit.
    s.format("%s", text.c_str());
    std::printf("%d\n", s.length());
    return 0;
}

const Command kCommands[] = {
    {"str-replace", "TEXT FROM TO", "print GString::replaceAll's result", cmdStrReplace},
    {"str-split", "TEXT SEP", "print each piece of GString::split as [piece]", cmdStrSplit},
    {"str-format-len", "N [--buf CAP]",
     "format N characters with vformat into a fresh string (or one whose buffer holds CAP) and print the length",
     cmdStrFormatLen},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
