#pragma once
// libvips as a reference for the benchmarks. glib's own GString type clashes
// with ours, so vips.h stays inside VipsRef.cpp and this header speaks plain
// types only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vipsref {

// Once, before any other call; false when libvips cannot start.
bool start(const char* argv0);
void stop();
// The threads vips computes an image with; 0 for what its own default would
// be (VIPS_CONCURRENCY, else every core). start sets 1.
void setThreads(int threads);

// An image over memory the caller keeps (bands bytes a pixel, rows without
// gaps) that the operations below read.
class Image {
public:
    Image(const uint8_t* pixels, int width, int height, int bands);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Turns by angle degrees (bilinear, the vips default) and computes the
    // whole result into memory; its size comes back. False with the vips
    // error text when it fails.
    bool similarity(double degrees, int& outWidth, int& outHeight, std::string& error) const;
    // Gaussian blur of the given sigma (vips_gaussblur) whose mask reaches
    // as far as minAmplitude (of the peak) allows, with vips's integer
    // taps (its default for 8-bit images) or in floats; computed into
    // memory.
    bool gaussblur(double sigma, double minAmplitude, bool floats, std::string& error) const;
    // Dilation (dilate true) or erosion with a square mask of side 2a + 1
    // whose entries are all 255 (vips_morph), computed into memory.
    bool morph(int a, bool dilate, std::string& error) const;
    // The index-th smallest value of each band over a width x height window
    // (vips_rank; the median is index width * height / 2), into memory.
    bool rank(int width, int height, int index, std::string& error) const;
    // Convolution with an n x n integer mask (row by row) whose sum is
    // divided by scale and offset added (vips_conv at integer precision),
    // into memory.
    bool conv(const int* mask, int n, int scale, int offset, std::string& error) const;

    // Unsharp mask of the given sigma (vips_sharpen, its other settings
    // at their defaults), into memory.
    bool sharpen(double sigma, std::string& error) const;
    // a * v + b for every band value, cast back to bytes (vips_linear with
    // uchar output), into memory.
    bool linear(double a, double b, std::string& error) const;
    // Every band value through one table of 256 bytes (vips_maplut), into
    // memory.
    bool maplut(const uint8_t* table, std::string& error) const;

private:
    void* m_image;
};

// Decodes an encoded image file held in memory (PNG, TIFF, ...) by the
// loader libvips picks for it, computing every pixel into memory; its size
// and band count come back. False with the vips error text when it fails.
bool decodeBuffer(const void* data, std::size_t size, int& width, int& height, int& bands, std::string& error);

}  // namespace vipsref
