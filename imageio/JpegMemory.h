#pragma once
// JPEG coding in memory, without files: pixel buffers of 32 bits a pixel
// (blue, green, red, alpha), rows top to bottom without padding; compressed
// data in malloc blocks that the caller frees with std::free. A libjpeg error
// ends a routine with its failure result.

#include <cstddef>
#include <cstdint>

struct JpegEncodeParams {
    int32_t quality = 75;      // 0..100
    bool progressive = false;  // the library's simple progressive script
};

// Decodes into pixels, which must hold the image's width x height pixels:
// blue, green and red of every pixel are written, alpha is left as it was.
// False on a library error, and when the image is not width x height.
bool decodeJpegFromMemory(const uint8_t* data, std::size_t size, uint8_t* pixels, int32_t width,
                          int32_t height);

// Encodes width x height pixels (alpha dropped) without a JFIF header, every
// component sampled 1 x 1. With exifBlock (the address of a raw Exif block
// pointer, see ExifTags::rawBlock) that is not null, the block is first
// rewritten for these pixels (it may be replaced there) and written as APP1.
// The compressed block and its length, or null and 0.
uint8_t* encodeJpegToMemory(const uint8_t* pixels, int32_t width, int32_t height, const JpegEncodeParams& params,
                            std::size_t& length, uint8_t** exifBlock = nullptr);

// Encodes source and decodes the result into destination (both width x
// height), then copies every source alpha byte into destination. length:
// the compressed size, the Exif segment included.
bool jpegRoundTrip(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                   const JpegEncodeParams& params, std::size_t& length, uint8_t** exifBlock = nullptr);
