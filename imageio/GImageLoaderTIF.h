#pragma once
// The loader of TIFF files (format 18, "Tagged Image File Format") through libtiff. Reading goes
// through libtiff's RGBA image interface (the whole image, or blocks of strips for a preview), so
// every TIFF that libtiff can turn into RGBA loads; saving writes an 8-bit RGB TIFF in strips with the
// "Compression" of the encode parameters (0 none, 1 PackBits, 2 LZW and 3 Deflate, both with
// horizontal differencing; any other value none).
//
// A file loader by name: open, readPixels and save take the file name, open a GFileStream on it and
// hand it to the stream operations below (libtiff reads and writes it through TIFFClientOpen), which
// fuzzing and tests also call on memory. Reading gives every handle error and warning handlers of its
// own that keep the first error text in lastError and pass nothing on, so libtiff's process-wide
// handlers stay as they are; saving leaves libtiff's process-wide handlers in force.

#include "GImageLoader.h"

class GImageLoaderTIF : public GFileImageLoader {
public:
    GImageLoaderTIF();

    // 0, 10 (unusable size or preview box), 11 (libtiff refuses the image for a preview),
    // 12 (no memory for the preview block), 13 (not a TIFF or no file), 15 (a preview of a tiled file).
    uint8_t open(const GString& path, GImage& image, GPreviewRequest* preview) override;
    // 0, 10 (the file's size is not descriptor 0's), 11, 13, 16 (no pixels in descriptor 0).
    uint8_t readPixels(const GString& path, GImage& image) override;
    // 0, 1 (the file cannot be made or completed), 11 (libtiff failed to write), 12 (no strip buffer),
    // 16 (no pixels to write).
    uint8_t save(const GString& path, GImage& image) override;

    // The same over a stream at the first byte of the TIFF data.
    uint8_t openFrom(GStream& stream, GImage& image, GPreviewRequest* preview);
    uint8_t readPixelsFrom(GStream& stream, GImage& image);
    uint8_t saveTo(GStream& stream, GImage& image);

private:
    uint8_t saveAs(GStream& stream, GImage& image, const char* name);
};
