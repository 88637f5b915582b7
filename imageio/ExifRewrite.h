#pragma once
// Rewriting a raw Exif block (ExifTags::rawBlock: a 2-byte big-endian length
// L counting itself, "Exif" and two zero bytes, the TIFF data from offset 8)
// for new pixels: the Exif image width and height and the embedded
// thumbnail. The JPEG writers and the lossless transform call it before they
// put the block back.

#include <cstddef>
#include <cstdint>

// Largest thumbnail made from pixels.
constexpr int32_t kExifThumbnailWidth = 160;
constexpr int32_t kExifThumbnailHeight = 120;

// block: the address of the block pointer (a new[] buffer); a rewrite frees
// the old block and stores the new one there. pixels: width x height 32-bit
// pixels (may be null when transforming). transform: 0 none, 1..7 the
// lossless transform codes, applied to the existing thumbnail; remake (with
// code 0): a new thumbnail of at most 160 x 120 from the pixels. The length
// of the thumbnail written, 0 for none. The dimensions are patched in place
// whatever else happens.
//
// Only a thumbnail that IFD1 announces (tags 513 and 514, lying inside the
// block) is replaced, and only when nothing but zero bytes follows it in
// the block; a new block above 65535 bytes keeps the old one.
uint32_t rewriteExifBlock(uint8_t** block, const uint8_t* pixels, int32_t width, int32_t height,
                          uint8_t transform, bool remake);

// Rewrites the Exif image width and height entries (tags 40962 and 40963)
// of the TIFF data as LONG values; the answer is the byte order (true for
// "MM"). entry513 and entry514 (set to 0 by the caller) receive the TIFF
// offsets of the directory entries of tags 513 and 514 when there are such.
bool patchExifDimensions(uint8_t* tiff, std::size_t length, uint32_t width, uint32_t height, uint32_t& entry513,
                         uint32_t& entry514);

// The block offset of the thumbnail the two entries announce (0 when there
// is none or it does not lie inside the block) and its length.
uint32_t locateExifThumbnail(const uint8_t* block, std::size_t blockLength, uint32_t entry513, uint32_t entry514,
                             bool bigEndian, uint32_t& thumbnailLength);

// The size of a thumbnail made for a width x height picture.
void exifThumbnailSize(int32_t width, int32_t height, int32_t& thumbWidth, int32_t& thumbHeight);
