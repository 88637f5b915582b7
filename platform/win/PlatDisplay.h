#pragma once
// The display backends the desktop shows its image through. Headless (the
// default, every test) shows nothing and takes input only from
// plat::postInput; X11 (GLIMMERHAUS_DISPLAY=x11, or the program's default
// with DISPLAY set) shows it in one X window and turns the X events into
// plat::InputEvents. The desktop owns the one
// backend and calls it with the window tree locked.
//
// This header holds none of the windowing declarations, so that the X11
// backend can include it beside Xlib, whose names (Window, Cursor, Font,
// None, Bool, Status) would clash with them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlatEventLoop.h"

namespace plat {

// Right and bottom exclusive, in desktop pixels.
struct DisplayRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Input as the backend reads it, in desktop pixels; the desktop hands it to
// the one input path.
struct DisplayInput {
    enum class Type : uint8_t { Move, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp };
    Type type = Type::Move;
    int32_t x = 0;
    int32_t y = 0;
    int button = 1;       // 1 left, 2 middle, 3 right
    int wheelDelta = 0;   // +120 away from the user
    uint32_t vk = 0;      // virtual key
    bool repeat = false;  // a held key repeating
    uint32_t codePoint = 0;  // the Latin-1 character the key types, 0 for none
    uint32_t time = 0;    // the server's milliseconds
};

// What a backend tells the desktop. Called from the backend's event
// reading, which may only queue work.
class DisplayEvents {
public:
    virtual ~DisplayEvents() = default;
    virtual void input(const DisplayInput& event) = 0;
    // The display gave the program's window the keyboard focus, or took it.
    virtual void focus(bool in) = 0;
    // The person asked to close the program's window.
    virtual void closeRequested() = 0;
    // Part of the window must be shown again.
    virtual void exposed() = 0;
    // The picture of a cursor: width x height pixels 0xAARRGGBB (alpha 0 or
    // 255) and its hot spot; false for none.
    virtual bool cursorImage(uint32_t cursor, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
                             int32_t& hotX, int32_t& hotY) = 0;
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    // The screen's size in pixels; false when the backend has none of its
    // own (the desktop then uses GLIMMERHAUS_SCREEN or 1280 x 1024).
    virtual bool screenSize(int32_t& width, int32_t& height) = 0;
    // Shows the desktop image (width x height, 32-bit B, G, R, X, top row
    // first) where the rectangles changed; `area` is the part of the
    // desktop the program wants shown (the whole desktop, or the bounding
    // box of its windows in fit mode; empty while there is none to show).
    virtual void present(const uint32_t* pixels, int32_t width, int32_t height, const std::vector<DisplayRect>& dirty,
                         const DisplayRect& area) = 0;
    // Registers the connection with the loop of the thread that owns the
    // windows, so that events are read as they come.
    virtual void watchEvents(EventLoop& loop, DisplayEvents& events) = 0;
    // Shows the cursor (a cursor handle of the drawing layer's table, 0 for
    // none) over the image.
    virtual void setCursor(uint32_t cursor) = 0;
    // Names the shown window (UTF-8); before it exists, the name it gets.
    virtual void setTitle(const std::string& title) = 0;
    // Reserves a hot key for the program where the display has a desktop of
    // its own; refusals are not reported.
    virtual void grabHotKey(uint32_t vk, uint32_t modifiers) = 0;
    virtual void ungrabHotKey(uint32_t vk, uint32_t modifiers) = 0;
    // Ends the connection.
    virtual void close() = 0;
};

std::unique_ptr<DisplayBackend> makeHeadlessDisplay();
// Null, with the reason in error, when no X server answers ($DISPLAY) or its
// screen has no 24-bit TrueColor visual. The window's WM_CLASS is
// (instance, className).
std::unique_ptr<DisplayBackend> makeX11Display(const std::string& instance, const std::string& className,
                                               std::string& error);

}  // namespace plat
