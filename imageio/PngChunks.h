#pragma once
// What the readers of PNG data (the PNG loader, the PNG entries of icons)
// tell libpng about the chunks before png_read_info.

#include <png.h>

namespace pngchunks {

// libpng reads a text, profile, palette-suggestion or Exif chunk whole into
// memory of the size its length field claims, and a length past its chunk
// limit only warns, so 300 bytes of file could make it allocate 2 GB. The
// pictures use none of those: every ancillary chunk but the transparency
// (which libpng always reads, into a fixed buffer) and, where resolution is
// wanted, pHYs is passed over through libpng's own small buffer, whatever
// its length claims. Critical chunks are handled as before.
void skipUnusedChunks(png_structp png, bool readResolution);

}  // namespace pngchunks
