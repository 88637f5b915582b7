#pragma once
// The imaging kit's GIF codec: giflib decodes the first frame of a file into
// a GCxRaster; the writer codes an 8-bit indexed picture with a 256-entry
// palette in one of three codings of its own, and the error diffusion that
// maps 32-bit pixels onto such a palette.

#include <cstdint>

#include "GString.h"

class GCxRaster;
class GStream;
struct RGBQUAD;

namespace gifcodec {

// The kit's coding options of the GIF writer.
enum Coding : int {
    kCodingRle = 0,   // runs, coded with the run codes the decoder builds from literals, and clear codes
    kCodingNone = 1,  // literal codes only, a clear code before the code size would grow past 9 bits
    kCodingLzw = 2,
};

// The first frame at its own size (the rest of the logical screen is not
// kept), de-interlaced, coloured from its local or the global colour table;
// a transparent index keeps its table colour. bitsPerPixel comes from the
// table's size: 2 entries 1, up to 16 entries 4, else 8. False with the
// reason in raster.errorText.
bool decodeFile(const GString& path, GCxRaster& raster);

// Floyd-Steinberg error diffusion of width x height pixels (blue, green,
// red, unused; rows top-down, stride width * 4) onto the 256 palette
// entries, left to right, top to bottom: indices receives width x height
// bytes. Of equally near entries the first is taken. False when the error
// rows cannot be allocated.
bool ditherToPalette(const uint8_t* pixels, uint32_t width, uint32_t height, const RGBQUAD* palette,
                     uint8_t* indices);

// A GIF89a file of one width x height frame of indices into the 256-entry
// palette, in the given coding (anything but kCodingRle and kCodingNone
// codes LZW). False when a side is above 65535 or the stream takes fewer bytes.
bool encode(GStream& out, const uint8_t* indices, uint32_t width, uint32_t height, const RGBQUAD* palette,
            int coding);

}  // namespace gifcodec
