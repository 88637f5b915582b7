#pragma once
// ghtool's own netpbm and PAM files, so that pixel work can be checked
// against independent tools before the image loaders exist.
//
// Read: binary PPM (P6) and PGM (P5), opaque; PAM (P7) of the tuple types
// GRAYSCALE, GRAYSCALE_ALPHA, RGB and RGB_ALPHA (inferred from DEPTH when
// absent). Only maxval 255. Header comments are skipped; the sample bytes
// must all be there (bytes after the first image are ignored).
// Written: PAM RGB_ALPHA, PPM (alpha dropped) and PGM, through a temporary
// file in the same folder that is renamed over the target.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GGeometry.h"

class PixMapARGB32;

namespace ghtool {

// One byte a pixel, rows top to bottom without gaps.
struct GrayPlane {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
};

// Null and a one-line reason when the file cannot be read.
std::unique_ptr<PixMapARGB32> loadPixMap(const std::string& path, std::string& error);
std::unique_ptr<PixMapARGB32> decodePixMap(const uint8_t* data, std::size_t size, std::string& error);

// PPM when the name ends in ".ppm", PAM with alpha otherwise.
bool savePixMap(const std::string& path, const PixMapARGB32& map, std::string& error);
bool savePAM(const std::string& path, const PixMapARGB32& map, std::string& error);
bool savePPM(const std::string& path, const PixMapARGB32& map, std::string& error);

// A PGM, or a PAM of one GRAYSCALE channel.
bool loadGrayPlane(const std::string& path, GrayPlane& plane, std::string& error);
bool saveGrayPlane(const std::string& path, const GrayPlane& plane, std::string& error);

// The whole file; false with a reason when it cannot be read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// Through a temporary file in the same folder, renamed over the target.
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// Arguments of the pixel commands: "WxH" with both parts from 0 to
// INT32_MAX, "L,T,R,B" as four 32-bit integers, a colour 0xAARRGGBB.
bool parseSize(const std::string& text, GSize& size);
bool parseRect(const std::string& text, ClipRect& rect);
bool parseARGB(const std::string& text, uint32_t& colour);
// "X,Y" as two 32-bit integers; count finite decimals separated by commas.
bool parsePoint(const std::string& text, GPoint& point);
bool parseDoubles(const std::string& text, double* values, int count);

}  // namespace ghtool
