// The libvips side of the selection benchmark.

#include "BenchSelectionVips.h"

#include <vips/vips.h>

namespace vipsflood {

// Wraps both buffers as vips images without copying them, so the fill drawn into maskImage lands
// directly in the caller's mask, and both buffers must stay alive throughout the call.
bool flood(const uint8_t* test, uint8_t* mask, int width, int height, int x, int y, std::string& error)
{
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    VipsImage* testImage = vips_image_new_from_memory(test, pixels * 4, width, height, 4, VIPS_FORMAT_UCHAR);
    VipsImage* maskImage = vips_image_new_from_memory(mask, pixels, width, height, 1, VIPS_FORMAT_UCHAR);
    bool ok = testImage && maskImage;
    if (ok) {
        double ink = 255.0;
        ok = vips_draw_flood(maskImage, &ink, 1, x, y, "test", testImage, "equal", TRUE, nullptr) == 0;
    }
    if (!ok) {
        // The vips error buffer accumulates, so its text is copied out before clearing; otherwise
        // the next failure would report this one again.
        error = vips_error_buffer();
        vips_error_clear();
    }
    if (testImage)
        g_object_unref(testImage);
    if (maskImage)
        g_object_unref(maskImage);
    return ok;
}

}  // namespace vipsflood
