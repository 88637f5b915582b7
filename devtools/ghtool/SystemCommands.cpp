// ghtool subcommands over the system and module utilities.

#include <cstdint>
#include <cstdio>
#include <string>

#include "GModule.h"
#include "GSystem.h"
#include "GhTool.h"

namespace ghtool {
namespace {

int cmdRun(const Args& args)
{
    if (args.size() != 2 && !(args.size() == 3 && args[2] == "--wait"))
        return usage("run");
    // The check above leaves --wait as the one possible third argument, so the count alone
    // decides.
    const bool wait = args.size() == 3;
    int code = -1;
    // The child writes to our stdout too: ours must be out first.
    std::fflush(stdout);
    // ARGS is a single string, handed over whole for runProgram to split. The exit code is printed
    // only after a wait, since a child left running has none yet.
    if (!runProgram(args[0].c_str(), args[1].c_str(), wait, &code))
        return fail("cannot start " + args[0]);
    if (wait)
        std::printf("exit=%d\n", code);
    return 0;
}

int cmdModulePath(const Args& args)
{
    if (!args.empty())
        return usage("module-path");
    std::printf("%s\n", getModuleFileName().c_str());
    return 0;
}

int cmdVersion(const Args& args)
{
    long long parts = 0;
    if (args.size() != 1 || !parseInt(args[0], parts))
        return usage("version");
    // A count outside int becomes 0 instead of being cut down to its low bits, where 4294967298
    // would turn into 2.
    const int n = parts < INT32_MIN || parts > INT32_MAX ? 0 : static_cast<int>(parts);
    std::printf("%s\n", getProductVersion(n).c_str());
    return 0;
}

const Command kCommands[] = {
    {"run", "PROGRAM ARGS [--wait]",
     "start PROGRAM with ARGS split by Windows rules; with --wait print exit=CODE", cmdRun},
    {"module-path", "", "print getModuleFileName", cmdModulePath},
    {"version", "N", "print getProductVersion(N)", cmdVersion},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
