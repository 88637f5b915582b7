#pragma once
// The desktop: the compositor that joins the top-level windows' surfaces into
// one 32-bit image, the task strip, the screen metrics, the wallpaper and
// screenshots. Our own declarations with the meanings the windowing interface
// defines; only what our code uses.
//
// The image is composed from the wallpaper, then the visible top-level
// windows bottom to top, each through its window region, then the task strip:
// kTaskStripHeight rows at the bottom of the screen with one button per
// visible or minimised top-level window that has no owner (and is no tool
// window), and one for the oldest such window of each hidden owner (a
// program's main window under its application window), showing its text; a
// click on a button restores and activates its window. Alpha is ignored. Only dirty rectangles are composed again: those a
// window drew into (ReleaseDC, EndPaint, scrolling), those windows left or
// entered (moves, sizes, showing, hiding, z-order, regions), the strip when
// its buttons change, all of it when the wallpaper changes. Composing happens
// when a loop runs out of queued work and no WM_PAINT is pending, on GdiFlush
// and before any read of the image (GetDC(NULL), desktopPixels, screenshots).
//
// The desktop starts with the first top-level window or the first question
// about the screen: its size is GLIMMERHAUS_SCREEN ("WxH") or 1280 x 1024, or,
// shown on X, the X screen's size unless the variable is set; the work area
// is the screen above the strip.
//
// Where it is shown: GLIMMERHAUS_DISPLAY=x11 on the X display ($DISPLAY),
// GLIMMERHAUS_DISPLAY=headless nowhere; unset or empty, headless, unless the
// program asked for plat::showDesktopOnXByDefault and DISPLAY is set. Shown
// on X, the X window carries the program's name in WM_CLASS (the executable's
// file name, and that name capitalised) and the title of the program's first
// window (below) as its name. GetDesktopWindow() (0) is
// the root of the window tree; GetDC(NULL) and GetWindowDC(GetDesktopWindow())
// are DCs over the composed image.

#include <cstdint>
#include <string>
#include <vector>

#include "PlatPaint.h"

// GetSystemMetrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_CMONITORS = 80;

// SystemParametersInfoA.
constexpr UINT SPI_SETDESKWALLPAPER = 0x0014;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPIF_UPDATEINIFILE = 0x0001;
constexpr UINT SPIF_SENDCHANGE = 0x0002;

// The desktop's background colour in the system-colour table.
constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;

// 0 for an index it does not know.
int GetSystemMetrics(int index);
// SPI_GETWORKAREA fills the RECT at pvParam. SPI_SETDESKWALLPAPER takes the
// path of a BMP file at pvParam (an empty path removes the wallpaper) and
// the style from the registry store, HKEY_CURRENT_USER "Control
// Panel\desktop": WallpaperStyle "2" stretches it over the work area
// (COLORONCOLOR), else TileWallpaper "1" tiles it from the work area's
// top-left corner, else it is centred in the work area. FALSE for an unknown
// action or a file that is no BMP this layer reads (the wallpaper stays).
BOOL SystemParametersInfoA(UINT action, UINT param, void* pvParam, UINT winIni);

namespace plat {

constexpr int kTaskStripHeight = 30;

// Starts the desktop when it has not started: the screen size, the work
// area (plat::setScreenMetrics) and the display backend. Any thread.
void startDesktop();

// A program a person starts calls this before its first window: without a
// GLIMMERHAUS_DISPLAY that says otherwise its desktop is then shown on the X
// display when DISPLAY is set. Tests and tools leave it, and stay headless
// unless GLIMMERHAUS_DISPLAY=x11 asks.
void showDesktopOnXByDefault();

// The window whose text names the desktop on the display: the oldest visible
// top-level window that is no tool window and whose owner, if any, is
// hidden (so the program's main window, not its dialogs); 0 for none.
HWND desktopTitleWindow();

// The composed image, width x height 32-bit pixels (B, G, R, X in memory),
// top row first; composes what is dirty first.
std::vector<uint32_t> desktopPixels(int32_t* width = nullptr, int32_t* height = nullptr);
// The composed image as a binary PPM (P6); false when it cannot be written
// (no file is left in place of an older one).
bool saveScreenshot(const std::string& path);
// Marks part of the screen (screen coordinates; null: all of it) to be
// composed again.
void invalidateDesktop(const RECT* rect);
// Composes the dirty rectangles now and hands them to the display backend;
// the rectangles composed.
std::vector<RECT> composeDesktop();

// A program that shows only a few windows (the launchers) asks for this
// before its first window is shown: with the X11 backend, the X window then
// covers the bounding box of its visible top-level windows, centred on the
// X screen, instead of the whole desktop. Headless it changes nothing.
void setDesktopFitMode(bool fit);

// Whether a person sees the desktop and answers its boxes and loops (the
// X11 backend); headless, the loops take their defaults.
bool desktopHasPerson();
// Whether the calling thread is the one that started the desktop (the one
// whose loop reads the display's events).
bool isDesktopThread();

// The task strip's button under a screen point; 0 for none.
HWND taskStripButtonAt(POINT point);

// The task strip's buttons from the left: the window each restores, where it
// lies on the screen, its text, and whether its window is the active one.
struct TaskStripButton {
    HWND window = 0;
    RECT rect{};
    std::string text;
    bool active = false;
};
std::vector<TaskStripButton> taskStripButtons();

}  // namespace plat
