#pragma once
// Unattended runs: GLIMMERHAUS_SHOT=FILE writes the desktop image once the
// shown main window has been painted (PPM when FILE ends in ".ppm", else
// PNG); GLIMMERHAUS_QUIT_AFTER=S then asks the main window to close S
// seconds later, as its close button does, so the program leaves by its
// normal close. Without them nothing happens.

#include <string>

// Writes the shot and arms the close when the variables ask for them.
void runStartShot();
// The desktop image as a PNG (8-bit RGB); false when it cannot be written
// (no file is left in place of an older one).
bool saveDesktopPng(const std::string& path);
