/*
 * Runs single libvips operations over the caller's pixels and forces each one to finish before it
 * returns. libvips only sets up a pipeline when an operation is called, so the Image methods and
 * decodeBuffer hand their result to compute, which evaluates it into a buffer and throws that
 * away. Errors come back as false with the text of the vips error buffer. The thread count and the
 * operation cache are settings of the whole process, made by start, which therefore has to run
 * first.
 */
#include "VipsRef.h"

#include <vips/vips.h>

#include <cstdlib>

namespace vipsref {

bool start(const char* argv0)
{
    if (VIPS_INIT(argv0))
        return false;
    // Ours run on one thread; so does the reference. Its operation cache is
    // off, so that every iteration does the whole work again.
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    return true;
}

void stop()
{
    vips_shutdown();
}

void setThreads(int threads)
{
    // vips takes 0 for "keep what is set": its default is worked out here as
    // it does at its start, from VIPS_CONCURRENCY or the processor count.
    if (threads < 1) {
        const char* text = g_getenv("VIPS_CONCURRENCY");
        threads = text ? std::atoi(text) : 0;
        // Unset, non-numeric and non-positive values all land here, as atoi gives 0 for text that
        // holds no number.
        if (threads < 1)
            threads = int(g_get_num_processors());
    }
    vips_concurrency_set(threads);
}

// The byte count is multiplied as size_t, so a large image does not overflow int. A null result is
// kept, and every operation tests for it.
Image::Image(const uint8_t* pixels, int width, int height, int bands)
    : m_image(vips_image_new_from_memory(pixels, size_t(width) * size_t(height) * size_t(bands), width, height, bands,
                                         VIPS_FORMAT_UCHAR))
{
}

Image::~Image()
{
    if (m_image)
        g_object_unref(m_image);
}

namespace {

// Computes the whole of an operation's result into memory, then drops it.
bool compute(VipsImage* out, std::string& error)
{
    // Takes over the caller's reference to out. Writing to memory is what runs the pipeline, so
    // errors in the pixels first show here. g_free accepts null, so a failed write needs no branch
    // of its own.
    size_t size = 0;
    void* pixels = vips_image_write_to_memory(out, &size);
    g_free(pixels);
    g_object_unref(out);
    if (!pixels)
        error = vips_error_buffer();
    return pixels != nullptr;
}

}  // namespace

bool Image::similarity(double degrees, int& outWidth, int& outHeight, std::string& error) const
{
    VipsImage* out = nullptr;
    if (!m_image || vips_similarity(static_cast<VipsImage*>(m_image), &out, "angle", degrees, nullptr)) {
        error = vips_error_buffer();
        return false;
    }
    // The size is known before any pixel is computed, and has to be read now because compute drops
    // out.
    outWidth = out->Xsize;
    outHeight = out->Ysize;
    return compute(out, error);
}

bool Image::gaussblur(double sigma, double minAmplitude, bool floats, std::string& error) const
{
    VipsImage* out = nullptr;
    const VipsPrecision precision = floats ? VIPS_PRECISION_FLOAT : VIPS_PRECISION_INTEGER;
    if (!m_image || vips_gaussblur(static_cast<VipsImage*>(m_image), &out, sigma, "min_ampl", minAmplitude,
                                   "precision", precision, nullptr)) {
        error = vips_error_buffer();
        return false;
    }
    return compute(out, error);
}

bool Image::morph(int a, bool dilate, std::string& error) const
{
    // An odd side gives the mask a centre pixel: a = 1 makes 3 x 3, a = 2 makes 5 x 5.
    const int side = 2 * a + 1;
    VipsImage* mask = vips_image_new_matrix(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            *VIPS_MATRIX(mask, x, y) = 255;
    VipsImage* out = nullptr;
    const VipsOperationMorphology op = dilate ? VIPS_OPERATION_MORPHOLOGY_DILATE : VIPS_OPERATION_MORPHOLOGY_ERODE;
    const bool failed = !m_image || vips_morph(static_cast<VipsImage*>(m_image), &out, mask, op, nullptr);
    // The operation holds its own reference to the mask, so ours can go before the result is
    // computed, on success and on failure alike.
    g_object_unref(mask);
    if (failed) {
        error = vips_error_buffer();
        return false;
    }
    return compute(out, error);
}

// The index counts from 0: for a 3 x 3 window 0 is the minimum, 4 the median and 8 the maximum.
bool Image::rank(int width, int height, int index, std::string& error) const
{
    VipsImage* out = nullptr;
    if (!m_image || vips_rank(static_cast<VipsImage*>(m_image), &out, width, height, index, nullptr)) {
        error = vips_error_buffer();
        return false;
    }
    return compute(out, error);
}

bool Image::conv(const int* weights, int n, int scale, int offset, std::string& error) const
{
    VipsImage* mask = vips_image_new_matrix(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            *VIPS_MATRIX(mask, x, y) = weights[y * n + x];
    // vips_conv takes the divisor and the offset from the mask's metadata, not as arguments. Nine
    // weights of 1 with scale 9 and offset 0 give the mean of a 3 x 3 window.
    vips_image_set_double(mask, "scale", scale);
    vips_image_set_double(mask, "offset", offset);
    VipsImage* out = nullptr;
    const bool failed = !m_image || vips_conv(static_cast<VipsImage*>(m_image), &out, mask, "precision",
                                              VIPS_PRECISION_INTEGER, nullptr);
    g_object_unref(mask);
    if (failed) {
        error = vips_error_buffer();
        return false;
    }
    return compute(out, error);
}

bool Image::sharpen(double sigma, std::string& error) const
{
    VipsImage* out = nullptr;
    if (!m_image || vips_sharpen(static_cast<VipsImage*>(m_image), &out, "sigma", sigma, nullptr)) {
        error = vips_error_buffer();
        return false;
    }
    return compute(out, error);
}

bool Image::linear(double a, double b, std::string& error) const
{
    VipsImage* out = nullptr;
    // Without the uchar option the result would be float. With it values are clipped to a byte:
    // 200 with a = 1.5 and b = 0 gives 300, stored as 255.
    if (!m_image || vips_linear1(static_cast<VipsImage*>(m_image), &out, a, b, "uchar", TRUE, nullptr)) {
        error = vips_error_buffer();
        return false;
    }
    return compute(out, error);
}

bool Image::maplut(const uint8_t* table, std::string& error) const
{
    // A single-band table of 256 x 1 applies to every band of the image alike.
    VipsImage* lut = vips_image_new_from_memory_copy(table, 256, 256, 1, 1, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    const bool failed = !m_image || !lut || vips_maplut(static_cast<VipsImage*>(m_image), &out, lut, nullptr);
    if (lut)
        g_object_unref(lut);
    if (failed) {
        error = vips_error_buffer();
        return false;
    }
    return compute(out, error);
}

bool decodeBuffer(const void* data, std::size_t size, int& width, int& height, int& bands, std::string& error)
{
    // Sequential access, as a decoder into a layer reads the file once.
    VipsImage* image = vips_image_new_from_buffer(data, size, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!image) {
        error = vips_error_buffer();
        return false;
    }
    // Opening reads the header, so the size is set even when the pixels then fail to decode in
    // compute.
    width = image->Xsize;
    height = image->Ysize;
    bands = image->Bands;
    return compute(image, error);
}

}  // namespace vipsref
