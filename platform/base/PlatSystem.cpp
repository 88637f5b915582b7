/*
 * Answers questions about the machine and the running program: memory, executable path, folders,
 * version, screen and cursor. Memory and path come from /proc, while the version is compiled in. A
 * path or version set for the run takes precedence over the real one. Screen metrics and cursor
 * are plain process-wide state that other code sets and reads here, with a starter hooked in to
 * run at the first metrics query.
 */
#include "PlatSystem.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

#ifndef GH_VERSION_MAJOR
#error "the build passes the product version as GH_VERSION_MAJOR .. GH_VERSION_BUILD"
#endif

namespace plat {

bool memoryFigures(MemoryFigures& figures)
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return false;
    uint64_t total = 0, available = 0, swapTotal = 0, swapFree = 0;
    int found = 0;
    char key[64];
    // The width 63 leaves room for the terminating zero in key. The suppressed last conversion
    // swallows the unit and isn't counted, so lines without a unit also give 2.
    unsigned long long kib = 0;
    // Lines are "Key:   value kB".
    while (std::fscanf(file, "%63s %llu%*[^\n]", key, &kib) == 2) {
        struct {
            const char* name;
            uint64_t* value;
        } const fields[] = {{"MemTotal:", &total}, {"MemAvailable:", &available},
                            {"SwapTotal:", &swapTotal}, {"SwapFree:", &swapFree}};
        for (const auto& f : fields) {
            if (std::strcmp(key, f.name) == 0) {
                *f.value = static_cast<uint64_t>(kib) * 1024;
                ++found;
            }
        }
    }
    std::fclose(file);
    // All four lines are required, and a zero total would make the division below fail. The
    // figures are untouched on failure.
    if (found != 4 || total == 0)
        return false;
    figures.totalPhysical = total;
    // Capped at the total so that the unsigned subtraction in the next line can't wrap. With 8 GiB
    // in total and 2 GiB available the load is 6 * 100 / 8 = 75 percent.
    figures.availablePhysical = available < total ? available : total;
    figures.loadPercent = static_cast<uint32_t>((total - figures.availablePhysical) * 100 / total);
    figures.totalPageFile = total + swapTotal;
    figures.availablePageFile = figures.availablePhysical + swapFree;
    return true;
}

namespace {

std::mutex g_runMutex;
std::string g_pathForRun;
bool g_hasVersionForRun = false;
ProductVersion g_versionForRun;

}  // namespace

void setExecutablePathForRun(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_runMutex);
    g_pathForRun = path;
}

void setProductVersionForRun(const ProductVersion* version)
{
    std::lock_guard<std::mutex> lock(g_runMutex);
    // Null ends the override; the stored version is then ignored.
    g_hasVersionForRun = version != nullptr;
    if (version)
        g_versionForRun = *version;
}

std::string executablePath()
{
    {
        std::lock_guard<std::mutex> lock(g_runMutex);
        if (!g_pathForRun.empty())
            return g_pathForRun;
    }
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer));
    // readlink adds no terminating zero and cuts a long path without an error, so a completely
    // filled buffer is treated as a failure.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof(buffer)))
        return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

std::string executableFolder()
{
    std::string path = executablePath();
    size_t slash = path.rfind('/');
    // "/opt/x/app" gives "/opt/x", and "/app" gives "/" rather than an empty text, which stands
    // for an unknown folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// The executable's own folder is used unless a regular file named kInstalledMarker lies in it;
// then a folder below the user's configuration directory is made and returned. Empty when no such
// folder can be had.
std::string writableProgramFolder()
{
    const std::string folder = executableFolder();
    struct stat st {};
    const std::string marker = (folder == "/" ? folder : folder + "/") + kInstalledMarker;
    if (folder.empty() || ::stat(marker.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return folder;
    std::string base;
    // A relative value is ignored like a missing one, as it would depend on the current directory.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = std::string(home) + "/.config";
    else
        return std::string();
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // Each missing folder on the way, private to the user.
    const std::string own = base + "/glimmerhaus";
    // Makes one level per round: "/a/b/c" tries "/a", "/a/b" and then the whole path, where find
    // returns npos, substr takes everything and the loop ends.
    for (std::size_t at = 1; at != std::string::npos;) {
        at = own.find('/', at + 1);
        const std::string part = own.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return std::string();
    }
    // EEXIST is also reported for a plain file of that name, so the result must still be shown to
    // be a directory.
    return ::stat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? own : std::string();
}

ProductVersion productVersion()
{
    {
        std::lock_guard<std::mutex> lock(g_runMutex);
        if (g_hasVersionForRun)
            return g_versionForRun;
    }
    ProductVersion v;
    v.major = GH_VERSION_MAJOR;
    v.minor = GH_VERSION_MINOR;
    v.patch = GH_VERSION_PATCH;
    v.build = GH_VERSION_BUILD;
    return v;
}

namespace {

// Guards the screen metrics and both cursor coordinates, so a reader gets x and y from the same
// update. The cursor shape is a single value and is atomic instead.
std::mutex g_displayMutex;
ScreenMetrics g_screen;
int32_t g_cursorX = 0;
int32_t g_cursorY = 0;
std::atomic<uint32_t> g_cursor{kCursorArrow};

std::atomic<void (*)()> g_metricsStarter{nullptr};
// Set by exchange before the starter runs, so one thread alone starts it, and the starter's own
// call of screenMetrics doesn't start it again.
std::atomic<bool> g_metricsStarted{false};

}  // namespace

void setScreenMetricsStarter(void (*start)()) { g_metricsStarter.store(start); }

ScreenMetrics screenMetrics()
{
    // The starter reads the metrics itself (the defaults) before it sets them.
    if (void (*start)() = g_metricsStarter.load())
        if (!g_metricsStarted.exchange(true))
            start();
    // Taken only after the starter has returned, because the starter locks this non-recursive
    // mutex itself through the metrics functions.
    std::lock_guard<std::mutex> lock(g_displayMutex);
    return g_screen;
}

void setScreenMetrics(const ScreenMetrics& metrics)
{
    std::lock_guard<std::mutex> lock(g_displayMutex);
    g_screen = metrics;
}

void cursorPosition(int32_t& x, int32_t& y)
{
    std::lock_guard<std::mutex> lock(g_displayMutex);
    x = g_cursorX;
    y = g_cursorY;
}

void setCursorPosition(int32_t x, int32_t y)
{
    std::lock_guard<std::mutex> lock(g_displayMutex);
    g_cursorX = x;
    g_cursorY = y;
}

// Returns the previous cursor, so a caller can put it back later.
uint32_t setCursor(uint32_t cursor)
{
    return g_cursor.exchange(cursor);
}

uint32_t currentCursor()
{
    return g_cursor.load();
}

}  // namespace plat
