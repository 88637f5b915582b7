// The lossless JPEG transform and the Exif block rewriter over arbitrary
// bytes. First byte: bit 7 clear, the rest is JPEG data for
// transformJpegInMemory with code (byte & 7); bit 7 set, the rest is a raw
// Exif block (its length field set to its size) for rewriteExifBlock with
// code (byte & 7) and, for code 0, a new thumbnail from a small picture.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ExifRewrite.h"
#include "JpegTransform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0];
    const uint8_t code = mode & 7;
    if (!(mode & 0x80)) {
        // An exact copy, so that a read past the input is a read past the heap block.
        std::vector<uint8_t> copy(data + 1, data + size);
        std::size_t length = copy.size();
        uint8_t* out = transformJpegInMemory(copy.data(), &length, code);
        if (out && length < 4)
            __builtin_trap();
        std::free(out);
        return 0;
    }
    const std::size_t n = size - 1;
    if (n < 2 || n > 0xFFFF)
        return 0;
    auto* block = new uint8_t[n];
    std::memcpy(block, data + 1, n);
    block[0] = uint8_t(n >> 8);
    block[1] = uint8_t(n);
    std::vector<uint8_t> pixels(40 * 30 * 4, 0x80);
    const uint32_t written = rewriteExifBlock(&block, pixels.data(), 40, 30, code, true);
    const std::size_t length = std::size_t(block[0]) << 8 | block[1];
    if (written && (written > length || length > 0xFFFF))
        __builtin_trap();
    delete[] block;
    return 0;
}
