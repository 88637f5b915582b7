#include "VipsRef.h"

#include <vips/vips.h>

namespace vipsref {

bool start(const char* argv0)
{
    if (VIPS_INIT(argv0))
        return false;
    // Ours run on one thread; so does the reference.
    vips_concurrency_set(1);
    return true;
}

void stop()
{
    vips_shutdown();
}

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

bool Image::similarity(double degrees, int& outWidth, int& outHeight, std::string& error) const
{
    VipsImage* out = nullptr;
    if (!m_image || vips_similarity(static_cast<VipsImage*>(m_image), &out, "angle", degrees, nullptr)) {
        error = vips_error_buffer();
        return false;
    }
    size_t size = 0;
    void* pixels = vips_image_write_to_memory(out, &size);
    outWidth = out->Xsize;
    outHeight = out->Ysize;
    g_free(pixels);
    g_object_unref(out);
    if (!pixels)
        error = vips_error_buffer();
    return pixels != nullptr;
}

}  // namespace vipsref
