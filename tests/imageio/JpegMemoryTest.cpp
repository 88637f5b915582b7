// The in-memory JPEG coding and the memory managers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "JpegManagers.h"
#include "JpegMemory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds tightly packed four-byte pixels. The generator has a fixed seed, so equal arguments give
// equal bytes on every call. A transparent picture draws a second random value per pixel for its
// alpha, which shifts the sequence, so its green channel differs from that of the opaque picture
// of the same size.
Bytes picture(int width, int height, bool transparent)
{
    Bytes px(size_t(width) * height * 4);
    std::mt19937 random(5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &px[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x * 9);
            p[1] = uint8_t(y * 5 + (random() & 15));
            p[2] = uint8_t(x ^ y);
            p[3] = transparent ? uint8_t(random()) : 255;
        }
    return px;
}

// Releases its block with std::free, so only memory from the malloc family may be put in data, and
// just one Encoded may hold a given block. A null data is fine, which lets a failed encode leave
// the scope early.
struct Encoded {
    uint8_t* data = nullptr;
    size_t length = 0;
    ~Encoded() { std::free(data); }
};

TEST(JpegMemory, RoundTripKeepsAlpha)
{
    const int w = 50, h = 31;
    const Bytes source = picture(w, h, true);
    Bytes destination(source.size(), 0);
    size_t length = 0;
    ASSERT_TRUE(jpegRoundTrip(source.data(), destination.data(), w, h, JpegEncodeParams{90, false}, length));
    EXPECT_GT(length, 0u);
    int close = 0;
    for (size_t i = 0; i < source.size(); i += 4) {
        EXPECT_EQ(destination[i + 3], source[i + 3]);
        // Coding is lossy, and x * 9 wraps from 252 to 5 between columns 28 and 29, a hard edge
        // that blurs. So only the first channel is compared, loosely, and more than 1395 of the
        // 1550 pixels must be close.
        close += std::abs(destination[i] - source[i]) < 40;
    }
    EXPECT_GT(close, w * h * 9 / 10);
}

// No JFIF header in any output; quality 1 and 100 and the progressive
// script all code the same pixel count; the encoded data decode again.
TEST(JpegMemory, EncodeSettings)
{
    const int w = 64, h = 48;
    const Bytes source = picture(w, h, false);
    size_t sizes[3] = {};
    const JpegEncodeParams params[3] = {{1, false}, {100, false}, {100, true}};
    for (int i = 0; i < 3; ++i) {
        Encoded e;
        e.data = encodeJpegToMemory(source.data(), w, h, params[i], e.length);
        ASSERT_NE(e.data, nullptr);
        sizes[i] = e.length;
        ASSERT_GT(e.length, 4u);
        EXPECT_EQ(e.data[0], 0xFF);
        EXPECT_EQ(e.data[1], 0xD8);
        EXPECT_FALSE(e.data[2] == 0xFF && e.data[3] == 0xE0);
        Bytes out(source.size(), 0x77);
        EXPECT_TRUE(decodeJpegFromMemory(e.data, e.length, out.data(), w, h));
        EXPECT_EQ(out[3], 0x77);  // alpha left alone
        // The wrong destination size is refused.
        EXPECT_FALSE(decodeJpegFromMemory(e.data, e.length, out.data(), w, h - 1));
        EXPECT_FALSE(decodeJpegFromMemory(e.data, e.length, out.data(), w - 1, h));
    }
    EXPECT_LT(sizes[0], sizes[1]);
    // These two runs differ only in the progressive flag, so equal lengths would suggest that the
    // flag had no effect.
    EXPECT_NE(sizes[1], sizes[2]);
}

TEST(JpegMemory, ExifBlockAsApp1)
{
    const int w = 16, h = 16;
    const Bytes source = picture(w, h, false);
    // The first two bytes are the big-endian segment length, 16, which counts itself and so equals
    // sizeof raw. In the output the block follows the two-byte start marker and the two-byte APP1
    // marker, hence offset 4 below.
    const uint8_t raw[] = {0, 16, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    auto* block = new uint8_t[sizeof raw];
    std::memcpy(block, raw, sizeof raw);
    Encoded e;
    e.data = encodeJpegToMemory(source.data(), w, h, JpegEncodeParams{}, e.length, &block);
    ASSERT_NE(e.data, nullptr);
    ASSERT_GT(e.length, 4u + sizeof raw);
    EXPECT_EQ(e.data[2], 0xFF);
    EXPECT_EQ(e.data[3], 0xE1);
    EXPECT_EQ(std::memcmp(e.data + 4, raw, sizeof raw), 0);
    delete[] block;
}

TEST(JpegMemory, GreyDecodesToEqualChannels)
{
    // A grey JPEG made by the library itself.
    const int w = 20, h = 10;
    JpegErrorManager err;
    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    // The error manager must be in place before jpeg_create_compress, which already reports its
    // failures through it.
    c.err = initJpegErrorManager(err);
    // The direct call yields 0. A later jump to err.jump returns here with a nonzero value, so the
    // assertion fails and ends the test.
    ASSERT_EQ(setjmp(err.jump), 0);
    jpeg_create_compress(&c);
    setJpegMemoryDestination(&c, 65536);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    uint8_t row[w];
    for (int y = 0; y < h; ++y) {
        // The largest sample is 19 * 12 + 9 = 237, so the ramp never wraps.
        for (int x = 0; x < w; ++x)
            row[x] = uint8_t(x * 12 + y);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    Encoded e;
    // Block and length are fetched while the compressor still exists; from here on Encoded frees
    // the block.
    e.data = jpegMemoryDestination(&c)->block;
    e.length = jpegMemoryDestination(&c)->used;
    jpeg_destroy_compress(&c);

    Bytes out(size_t(w) * h * 4, 0x42);
    ASSERT_TRUE(decodeJpegFromMemory(e.data, e.length, out.data(), w, h));
    for (size_t i = 0; i < out.size(); i += 4) {
        EXPECT_EQ(out[i], out[i + 1]);
        EXPECT_EQ(out[i], out[i + 2]);
        EXPECT_EQ(out[i + 3], 0x42);
    }
}

TEST(JpegMemory, BadDataFails)
{
    Bytes out(64 * 4);
    // The frame header declares length 2, which covers only the length field itself and leaves no
    // room for dimensions.
    const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x12, 0x34};
    EXPECT_FALSE(decodeJpegFromMemory(junk, sizeof junk, out.data(), 8, 8));
    EXPECT_FALSE(decodeJpegFromMemory(junk, 0, out.data(), 8, 8));
    EXPECT_FALSE(decodeJpegFromMemory(nullptr, 0, out.data(), 8, 8));
    // Starts nonzero so that the check for 0 below proves the failed encode reset it.
    size_t length = 7;
    // Holds only 256 bytes, far fewer than a 70000 pixel row needs, so the calls below rely on the
    // width being refused before any pixel is read.
    const Bytes source = picture(8, 8, false);
    // Beyond the largest JPEG size: a library error, no block.
    EXPECT_EQ(encodeJpegToMemory(source.data(), 70000, 1, JpegEncodeParams{}, length), nullptr);
    EXPECT_EQ(length, 0u);
    Bytes destination(source.size());
    EXPECT_FALSE(jpegRoundTrip(source.data(), destination.data(), 70000, 1, JpegEncodeParams{}, length));
}

// The destination grows by its initial size whenever a full piece would not
// fit: 200 000 bytes from 65536 step through 131072, 196608 and 262144.
TEST(JpegMemory, DestinationGrowth)
{
    JpegErrorManager err;
    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    c.err = initJpegErrorManager(err);
    ASSERT_EQ(setjmp(err.jump), 0);
    jpeg_create_compress(&c);
    setJpegMemoryDestination(&c, 65536);
    JpegMemoryDestination* dest = jpegMemoryDestination(&c);
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(dest->capacity, 65536u);
    (*c.dest->init_destination)(&c);
    std::vector<size_t> capacities{dest->capacity};
    size_t written = 0;
    uint8_t value = 0;
    // Runs while another whole piece stays within 200000 bytes; the remainder goes through
    // term_destination.
    while (written + c.dest->free_in_buffer <= 200000) {
        for (size_t i = 0; i < kJpegBufferSize; ++i)
            c.dest->next_output_byte[i] = value++;
        written += kJpegBufferSize;
        // Mimics the library, which calls empty_output_buffer only once the buffer is full.
        c.dest->free_in_buffer = 0;
        (*c.dest->empty_output_buffer)(&c);
        if (dest->capacity != capacities.back())
            capacities.push_back(dest->capacity);
    }
    const size_t rest = 200000 - written;
    for (size_t i = 0; i < rest; ++i)
        c.dest->next_output_byte[i] = value++;
    // The unused space is how term_destination learns the size of the last, partial piece.
    c.dest->free_in_buffer = kJpegBufferSize - rest;
    (*c.dest->term_destination)(&c);
    if (dest->capacity != capacities.back())
        capacities.push_back(dest->capacity);
    EXPECT_EQ(capacities, (std::vector<size_t>{65536, 131072, 196608, 262144}));
    ASSERT_EQ(dest->used, 200000u);
    // value runs on across pieces and wraps at 256, so byte i must equal i modulo 256; a lost or
    // misplaced piece would generally break the pattern.
    for (size_t i = 0; i < 200000; ++i)
        ASSERT_EQ(dest->block[i], uint8_t(i)) << i;
    std::free(dest->block);
    jpeg_destroy_compress(&c);
}

}  // namespace
