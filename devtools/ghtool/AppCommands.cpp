// ghtool commands of the program's start: the single-instance record held as
// a first start holds it, and a command line split and forwarded as a second
// start forwards it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "AppMain.h"
#include "Core.h"
#include "GModule.h"
#include "GhTool.h"
#include "PlatResource.h"

namespace ghtool {
namespace {

// Both handlers here check their arguments before they touch program state and answer a wrong call
// with usage(). They read the window through parseWindow, which takes one to eight characters that
// strtoul must consume to the end in base 16: 1a2b passes, 12xz does not. The table at the end
// registers them with the tool.
bool parseWindow(const std::string& text, HWND& window)
{
    // Eight hexadecimal digits fill 32 bits, so strtoul cannot overflow here.
    if (text.empty() || text.size() > 8)
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (*end)
        return false;
    window = HWND(value);
    return true;
}

int cmdIpcHold(const Args& args)
{
    HWND window = 0;
    long long seconds = 0;
    if (args.size() != 2 || !parseWindow(args[0], window) || !parseInt(args[1], seconds) || seconds < 0 ||
        seconds > 3600)
        return usage("ipc-hold");
    initAppModule(plat::programInstance());
    try {
        // The record lives in the try block, so its destructor runs before either call of
        // exitAppModule.
        IPCInfo ipc(Core().getIpcName());
        std::printf("created=%d\n", ipc.created() ? 1 : 0);
        // Flushed before the sleep, so that a reader on a pipe sees the line while the record is
        // still held.
        std::fflush(stdout);
        ipc.setWindow(window);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    } catch (GExSharedMemory&) {
        exitAppModule();
        return fail("the single-instance record cannot be made");
    }
    exitAppModule();
    return 0;
}

int cmdForwardLine(const Args& args)
{
    HWND window = 0;
    if (args.size() != 2 || !parseWindow(args[0], window))
        return usage("forward-line");
    GStringVector split;
    splitCommandLine(GString(args[1].c_str()), split);
    std::printf("args=%d\n", int(split.size()));
    for (const GString& a : split)
        std::printf("[%s]\n", a.c_str());
    // Puts the split on the output before the forwarding adds anything of its own.
    std::fflush(stdout);
    forwardCommandLine(window, split);
    return 0;
}

const Command kCommands[] = {
    {"ipc-hold", "HWND SECONDS",
     "opens the single-instance record as a first start does, publishes HWND (hexadecimal) and holds it", cmdIpcHold},
    {"forward-line", "HWND TEXT", "splits TEXT as a command line and forwards its arguments to HWND (hexadecimal)",
     cmdForwardLine},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
