#pragma once
// JPGLoader: the JPEG reader and writer over any GStream, the common base of
// the JPEG loader (format 5) and the KVB loader (format 6), which differ in
// the stream they hand to these routines. libjpeg does the coding; its errors
// end the routine with 11.
//
// Read: grey, colour and CMYK data. Grey and colour are decoded by the
// library straight into the layer's rows as blue, green, red and a filler
// byte; CMYK rows become red c * k / 255, green m * k / 255, blue y * k / 255
// of the stored samples. The JFIF density becomes the image's resolution in
// dots per inch.
//
// Write: 3-component JPEG from the layer's blue, green, red bytes, with the
// encode set's Quality (baseline tables), Progressive (the library's simple
// script) and HoldExif (an image's Exif block as APP1 right after SOI, and
// then no JFIF header); every component sampled 1 x 1.

#include <cstdint>

#include "GImageLoader.h"

class JPGLoader : public GStreamImageLoader {
public:
    // Fills the header: resolution, pixel format (208 grey, 24 colour, 400
    // CMYK) and one descriptor of the image's size. A preview request gets a
    // preview of 0 x 0. 0, 10 (a size beyond the loaders' guard) or 11.
    uint8_t readJpegHeader(GStream& stream, GImage& image, GPreviewRequest* preview, bool thumbnailAllowed);
    // 0, 6 (not exactly one descriptor), 7 (its pixel format is not 32), 10
    // (the file's size is no longer the descriptor's) or 11.
    uint8_t readJpegPixels(GStream& stream, GImage& image);
    // 0, 6, 7, 11 or 16 (a layer without pixels).
    uint8_t writeJpeg(GStream& stream, GImage& image);

protected:
    using GStreamImageLoader::GStreamImageLoader;
};
