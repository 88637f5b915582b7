#pragma once
// libvips's flood fill as the wand's reference. glib's own GString type
// clashes with ours, so vips.h stays inside BenchSelectionVips.cpp and this
// header speaks plain types only.

#include <cstdint>
#include <string>

namespace vipsflood {

// libvips is started and stopped by vipsref::start and vipsref::stop (VipsRef.h).
// Floods the one-band mask (width * height bytes, kept by the caller) with
// 255 from (x, y) over the pixels of the four-band test image equal to the
// one at (x, y). False with the vips error text when it fails.
bool flood(const uint8_t* test, uint8_t* mask, int width, int height, int x, int y, std::string& error);

}  // namespace vipsflood
