#pragma once
// The loader of PNG images (format 10, "Portable Network Graphics") through libpng. It reads every
// colour type and bit depth into 32-bit pixels (16-bit samples keep their high byte, alpha is not
// kept) and writes 8-bit RGB files with a pHYs chunk.
//
// A file loader by name: open, readPixels and save take the file name, open a GFileStream on it and
// hand it to the stream operations below, which fuzzing and tests also call on memory. libpng reads
// and writes through callbacks on the stream; its errors come back through a setjmp point inside the
// small C-style wrapper of the source file, never as a C++ exception through libpng.

#include "GImageLoader.h"

class GImageLoaderPNG : public GFileImageLoader {
public:
    GImageLoaderPNG();

    // 0, 11 (libpng failed), 12 (no preview row), 13 (not a PNG or no file), 10 (unusable size or
    // preview box).
    uint8_t open(const GString& path, GImage& image, GPreviewRequest* preview) override;
    // 0, 10 (the file's size is not descriptor 0's), 11, 12 (no pixels in descriptor 0), 13.
    uint8_t readPixels(const GString& path, GImage& image) override;
    // 0, 1 (the file cannot be made or completed), 11 (libpng failed), 16 (no pixels to write).
    uint8_t save(const GString& path, GImage& image) override;

    // The same over a stream at the first byte of the PNG data.
    uint8_t openFrom(GStream& stream, GImage& image, GPreviewRequest* preview);
    uint8_t readPixelsFrom(GStream& stream, GImage& image);
    uint8_t saveTo(GStream& stream, GImage& image);
};
