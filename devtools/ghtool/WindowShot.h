#pragma once
// The picture of a window for ghtool's shots.

#include <string>

#include "PlatWindow.h"

namespace ghtool {

// Paints the window and its children now and writes its top-level surface
// (frame included) as a binary PPM.
bool writeWindowShot(HWND hwnd, const std::string& path, std::string& error);

}  // namespace ghtool
