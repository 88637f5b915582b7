#pragma once
// The picture of a window for ghtool's shots.

#include <string>

#include "PlatWindow.h"

namespace ghtool {

// Paints the window and its children now and writes its top-level surface
// (frame included) as a binary PPM.
bool writeWindowShot(HWND hwnd, const std::string& path, std::string& error);

// Paints the window now and writes its client area alone as a binary PPM.
bool writeClientShot(HWND hwnd, const std::string& path, std::string& error);

// The same picture as writeWindowShot, frame included, as an 8-bit RGB PNG.
bool writeWindowShotPng(HWND hwnd, const std::string& path, std::string& error);

// Paints the window, lets the class library finish what that posted, and
// writes the rectangle (client-surface coordinates, right and bottom
// excluded) as an 8-bit PNG, RGB or RGBA with alpha 255.
bool writeWindowRectPng(HWND hwnd, int left, int top, int right, int bottom, bool alpha, const std::string& path,
                        std::string& error);

// The surface pixels of a W x H rectangle at (left, top) of the window's
// client surface as a binary PPM, black where it lies outside the surface;
// the window is not painted first.
bool writeSurfaceRectPpm(HWND hwnd, int left, int top, int width, int height, const std::string& path,
                         std::string& error);

}  // namespace ghtool
