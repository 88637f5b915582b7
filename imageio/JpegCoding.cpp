/*
 * Sets the parameters of a libjpeg compression, then feeds it 32-bit pixel rows in groups. The
 * set-up must run first, on a created object, because starting the compression fixes the
 * parameters and writes the first headers. Neither routine returns a status: a library error
 * leaves through the object's error exit.
 */
#include "JpegCoding_p.h"

#include "ProgressListener.h"

namespace {

// Rows handed to the library per call.
constexpr int kRowsPerCall = 16;

}  // namespace

void jpegSetUpCompression(j_compress_ptr cinfo, const JpegWriteSettings& settings)
{
    cinfo->image_width = JDIMENSION(settings.width);
    cinfo->image_height = JDIMENSION(settings.height);
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX;
    // Picks its defaults from in_color_space, so that must be set before; it overwrites quality,
    // sampling and header choices, so those must come after.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, settings.quality, TRUE);
    if (settings.progressive)
        jpeg_simple_progression(cinfo);
    cinfo->write_JFIF_header = settings.jfif ? TRUE : FALSE;
    cinfo->density_unit = 1;
    cinfo->X_density = settings.xDensity;
    cinfo->Y_density = settings.yDensity;
    cinfo->dct_method = JDCT_ISLOW;
    for (int i = 0; i < MAX_COMPONENTS; ++i) {
        cinfo->comp_info[i].h_samp_factor = 1;
        cinfo->comp_info[i].v_samp_factor = 1;
    }
}

void jpegCompressRows(j_compress_ptr cinfo, const JpegWriteSettings& settings, const uint8_t* pixels,
                      GProgressListener* progress)
{
    jpeg_start_compress(cinfo, TRUE);
    // The library accepts extra markers only between the start and the first row.
    if (settings.app1 && settings.app1Length > 0)
        jpeg_write_marker(cinfo, JPEG_APP0 + 1, settings.app1, settings.app1Length);
    const int64_t stride = int64_t(settings.width) * 4;
    if (progress)
        progress->begin(uint32_t(settings.height));
    JSAMPROW rows[kRowsPerCall];
    // The library advances next_scanline itself: 40 rows go out as 16, 16 and 8, and step gets 0,
    // 16 and 32.
    while (cinfo->next_scanline < cinfo->image_height) {
        const JDIMENSION first = cinfo->next_scanline;
        JDIMENSION n = cinfo->image_height - first;
        if (n > JDIMENSION(kRowsPerCall))
            n = kRowsPerCall;
        if (progress)
            progress->step(first);
        // The library only reads the rows it is given.
        for (JDIMENSION k = 0; k < n; ++k)
            rows[k] = const_cast<JSAMPROW>(pixels + int64_t(first + k) * stride);
        jpeg_write_scanlines(cinfo, rows, n);
    }
    jpeg_finish_compress(cinfo);
}
