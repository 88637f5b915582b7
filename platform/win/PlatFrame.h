#pragma once
// The plain frame DefWindowProc gives windows with WS_CAPTION (the layer's
// own dialogs, forms with a border): a 1-pixel border, a caption bar in the
// system font with the window text, and a close box at its right end. A
// press on the caption moves the window with the pointer until the release
// (in the one modal loop); the close box gives WM_SYSCOMMAND SC_CLOSE.

#include "PlatWindow.h"

namespace plat {

constexpr int kFrameBorder = 1;
constexpr int kCaptionHeight = 18;

// Grows a client rectangle to the window rectangle of that style.
void adjustFrameRect(RECT* rect, DWORD style);

}  // namespace plat

namespace plat::win {
// The frame's messages of DefWindowProc; false when msg is none of them or
// the window has no caption.
bool defFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
}  // namespace plat::win
