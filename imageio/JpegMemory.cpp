/*
 * Encodes 32-bit pixels to a JPEG block in memory, decodes such a block back, and chains the two
 * into a round trip that keeps alpha. The encoder and decoder each hold a library object on the
 * stack, arm the jump before creating it and destroy it on each later way out. The compressed data
 * is a malloc block that outlives the object, so it has to be freed separately.
 */
#include "JpegMemory.h"

#include <cstdlib>
#include <cstring>

#include "ExifRewrite.h"
#include "JpegCoding_p.h"
#include "JpegManagers.h"

// The routines with a setjmp are C-style: nothing in their frames that a
// jump would have to destroy.

namespace {

// Also the growth step: a result of 150000 bytes ends up in a block of 196608.
constexpr std::size_t kInitialOutput = 65536;

}  // namespace

bool decodeJpegFromMemory(const uint8_t* data, std::size_t size, uint8_t* pixels, int32_t width,
                          int32_t height)
{
    JpegErrorManager err;
    jpeg_decompress_struct cinfo;
    // Zeroed before the jump is armed: jpeg_create_decompress can itself fail, and
    // jpeg_destroy_decompress then needs a null memory manager to see that there is nothing to
    // release.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = initJpegErrorManager(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    setJpegMemorySource(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    // The destination was made for a picture of this size; anything else
    // would write past it (the output is not scaled, so it has the image's size).
    if (!pixels || width < 1 || height < 1 || cinfo.image_width != JDIMENSION(width) ||
        cinfo.image_height != JDIMENSION(height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    const int components = cinfo.output_components;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * JDIMENSION(components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* out = pixels + int64_t(cinfo.output_scanline) * width * 4;
        jpeg_read_scanlines(&cinfo, row, 1);
        const JSAMPLE* in = row[0];
        if (components == 3) {
            for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
                // The library delivers red, green, blue, while the picture stores blue first;
                // out[3], the alpha, is not touched.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        } else if (components == 1) {
            for (int32_t x = 0; x < width; ++x, ++in, out += 4)
                out[0] = out[1] = out[2] = in[0];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

uint8_t* encodeJpegToMemory(const uint8_t* pixels, int32_t width, int32_t height, const JpegEncodeParams& params,
                            std::size_t& length, uint8_t** exifBlock)
{
    length = 0;
    if (!pixels)
        return nullptr;
    JpegWriteSettings settings;
    settings.width = width;
    settings.height = height;
    settings.quality = params.quality;
    settings.progressive = params.progressive;
    if (exifBlock && *exifBlock) {
        rewriteExifBlock(exifBlock, pixels, width, height, 0, true);
        // The block opens with a big-endian length that counts its own two bytes: 0x01 0x0A is
        // 266, leaving 264 bytes of data. jpeg_write_marker writes a length field itself, so those
        // two bytes are left out.
        const unsigned blockLength = unsigned((*exifBlock)[0]) << 8 | (*exifBlock)[1];
        if (blockLength > 2) {
            settings.app1 = *exifBlock + 2;
            settings.app1Length = blockLength - 2;
        }
    }

    JpegErrorManager err;
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = initJpegErrorManager(err);
    if (setjmp(err.jump)) {
        // The record lives in the object's permanent pool, so the output block must be freed
        // before the object is destroyed. There is no record when the failure came before the
        // destination was set up.
        if (JpegMemoryDestination* dest = jpegMemoryDestination(&cinfo))
            std::free(dest->block);
        jpeg_destroy_compress(&cinfo);
        return nullptr;
    }
    jpeg_create_compress(&cinfo);
    setJpegMemoryDestination(&cinfo, kInitialOutput);
    jpegSetUpCompression(&cinfo, settings);
    jpegCompressRows(&cinfo, settings, pixels, nullptr);
    JpegMemoryDestination* dest = jpegMemoryDestination(&cinfo);
    // Copied out while the record still exists: destroying the object frees the record but not the
    // block.
    uint8_t* block = dest->block;
    const std::size_t used = dest->used;
    jpeg_destroy_compress(&cinfo);
    length = used;
    return block;
}

bool jpegRoundTrip(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                   const JpegEncodeParams& params, std::size_t& length, uint8_t** exifBlock)
{
    uint8_t* data = encodeJpegToMemory(source, width, height, params, length, exifBlock);
    if (!data)
        return false;
    const bool decoded = decodeJpegFromMemory(data, length, destination, width, height);
    std::free(data);
    // The alpha copy also follows a failed decode, when the colours in destination may be
    // incomplete.
    const int64_t count = int64_t(width) * height;
    for (int64_t i = 0; i < count; ++i)
        destination[i * 4 + 3] = source[i * 4 + 3];
    return decoded;
}
