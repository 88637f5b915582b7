#pragma once
// Facts about the machine, the running program and the display.

#include <cstdint>
#include <string>

namespace plat {

// Byte counts as /proc/meminfo reports them. The "page file" is what the
// system can commit: physical memory plus swap.
struct MemoryFigures {
    uint32_t loadPercent = 0;  // share of physical memory in use
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalPageFile = 0;
    uint64_t availablePageFile = 0;
};
bool memoryFigures(MemoryFigures& figures);

// The full path of the running executable; empty when it cannot be read.
std::string executablePath();
// Its folder, without a trailing '/'.
std::string executableFolder();
// The folder for the files the program writes beside itself (its settings,
// its usage log), without a trailing '/': the executable's folder, unless
// that holds the file "installed" that an installation lays there; then the
// user's own folder $XDG_CONFIG_HOME/glimmerhaus (or
// $HOME/.config/glimmerhaus), created when missing. "" when that one cannot
// be made or neither variable is set.
std::string writableProgramFolder();
constexpr const char* kInstalledMarker = "installed";
// Tests and tools run the program's code as if it were installed elsewhere:
// the path given stands in for the executable's until it is set back with
// "" (the folder follows it).
void setExecutablePathForRun(const std::string& path);

// The program's version, set by the build from the project version.
struct ProductVersion {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t patch = 0;
    uint16_t build = 0;
};
ProductVersion productVersion();
// A version that stands in for the build's until it is set back with null.
void setProductVersionForRun(const ProductVersion* version);

// The primary screen and its work area (the screen without task bars;
// right and bottom exclusive). Headless, the screen is 1280 by 1024 with the
// work area the whole screen; a display backend sets what it finds.
struct ScreenMetrics {
    int32_t width = 1280;
    int32_t height = 1024;
    int32_t workLeft = 0;
    int32_t workTop = 0;
    int32_t workRight = 1280;
    int32_t workBottom = 1024;
};
ScreenMetrics screenMetrics();
void setScreenMetrics(const ScreenMetrics& metrics);
// The owner of the display (the desktop of the window manager) registers the
// routine that sets the metrics; the first read of them runs it once, so no
// reader sees the defaults of a screen the desktop replaces.
void setScreenMetricsStarter(void (*start)());

// The mouse position in screen coordinates; (0, 0) until input moves it.
void cursorPosition(int32_t& x, int32_t& y);
void setCursorPosition(int32_t x, int32_t y);

// The mouse pointer's shape, as a 32-bit cursor handle of the drawing layer's
// table (what SetCursor and GetCursor set and read). The system's own shapes
// have fixed handles: their standard cursor id over the table's cursor kind
// (8) in the low four bits.
constexpr uint32_t standardCursor(uint32_t id) { return id << 4 | 8; }
constexpr uint32_t kCursorArrow = standardCursor(32512);
constexpr uint32_t kCursorWait = standardCursor(32514);
// Sets the shape and returns the one it replaces. The shown cursor is state
// for the display backend; it is never drawn into window surfaces.
uint32_t setCursor(uint32_t cursor);
uint32_t currentCursor();

}  // namespace plat
