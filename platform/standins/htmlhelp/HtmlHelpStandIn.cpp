// The stand-in for the HTML help control: a library with the file name and
// entry the program loads. It shows nothing, opens nothing and uses no
// network. GLIMMERHAUS_HTMLHELP chooses its answers: "succeed" (the default)
// or "fail" (no help window for any topic). With GLIMMERHAUS_HTMLHELP_LOG it
// appends one line per command to that file: "init", "display owner=0xHHHH
// target=TEXT", "closeall" and "uninit cookie=N".

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PlatHtmlHelp.h"

using namespace plat;

namespace {

constexpr DWORD kCookie = 4660;
// Stands for the help window a real viewer would open.
constexpr HWND kHelpWindow = 0x4848;

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

void logLine(const char* format, ...)
{
    const char* path = std::getenv("GLIMMERHAUS_HTMLHELP_LOG");
    if (!path || !*path)
        return;
    std::FILE* file = std::fopen(path, "ab");
    if (!file)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fputc('\n', file);
    std::fclose(file);
}

bool failing()
{
    const char* mode = std::getenv("GLIMMERHAUS_HTMLHELP");
    return mode && std::strcmp(mode, "fail") == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) HWND HtmlHelpA(HWND caller, const char* file, uint32_t command,
                                                                 HtmlHelpData data)
{
    switch (command) {
    case HH_INITIALIZE:
        if (data)
            *reinterpret_cast<DWORD*>(data) = kCookie;
        logLine("init");
        return 0;
    case HH_DISPLAY_TOPIC:
        logLine("display owner=0x%04X target=%s", static_cast<unsigned>(caller), file ? file : "");
        return failing() ? 0 : kHelpWindow;
    case HH_CLOSE_ALL:
        logLine("closeall");
        return 0;
    case HH_UNINITIALIZE:
        logLine("uninit cookie=%lu", static_cast<unsigned long>(data));
        return 0;
    default:
        return 0;
    }
}
