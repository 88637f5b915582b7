#pragma once
// Rewriting a raw Exif block (ExifTags::rawBlock) for new pixels: the Exif
// image width and height and the embedded thumbnail. The JPEG writers call it
// before they put the block back.

#include <cstdint>

// block: the address of the block pointer; a rewrite replaces the block
// there. pixels: width x height 32-bit pixels (may be null when transforming).
// transform: 0 none, 1..7 the lossless transform codes; remake: make a new
// thumbnail from the pixels. The length of the thumbnail written, 0 for none.
//
// For now the block is kept as it is and no thumbnail is written.
uint32_t rewriteExifBlock(uint8_t** block, const uint8_t* pixels, int32_t width, int32_t height,
                          uint8_t transform, bool remake);
