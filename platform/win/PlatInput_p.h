#pragma once
// Inside the window manager: the desktop's input state, shared by input
// routing, focus and hot keys. Under the tree lock.

#include <map>
#include <memory>

#include "PlatWin_p.h"

namespace plat::win {

// A second click counts as a double click within this many pixels of the
// first, either way.
constexpr int32_t kDoubleClickDistance = 4;

struct InputState {
    HWND capture = 0;
    HWND focus = 0;
    HWND active = 0;
    bool clipped = false;
    RECT clip{};
    // Key states (bit 7 down, bit 0 toggled): as of the last input taken
    // from the queue, and as of the last event fed in.
    uint8_t keys[256] = {};
    uint8_t async[256] = {};
    // The last press, for double clicks.
    struct Click {
        bool valid = false;
        HWND hwnd = 0;
        LRESULT hit = 0;
        int button = 0;
        uint32_t time = 0;
        int32_t x = 0;
        int32_t y = 0;
    } lastClick;
    // Windows waiting for a leave: bit 0 the client area, bit 1 the non-client area.
    std::map<HWND, unsigned> tracking;
    // Where the last routed mouse event went, which a leave request made
    // while the pointer is still there goes by.
    bool haveRouted = false;
    POINT routedPoint{};
    HWND routedTarget = 0;
    LRESULT routedHit = 0;
    std::weak_ptr<ThreadState> gui;
};

InputState& inputState();

// The MOD_ flags of the modifier keys down in a key-state table.
UINT modifiersOf(const uint8_t* keys);

}  // namespace plat::win
