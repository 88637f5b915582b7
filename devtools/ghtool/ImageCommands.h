#pragma once
// What ghtool's image-file commands share with later ones: the names that
// --format takes.

#include <string>

namespace ghtool {

// A format as --format gives it: the id table's tag in lower case ("bmp",
// "jpg" ... "tif"; "none" is 0) or any numeric id 0..255, so that unknown
// ids can be asked too. False for anything else.
bool parseImageFormat(const std::string& text, int& format);

}  // namespace ghtool
