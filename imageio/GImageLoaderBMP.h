#pragma once
// The loader of Windows and OS/2 bitmaps (format 1, "Windows Bitmap"), through a GStream.
//
// Read: info headers of 12 (OS/2), 40 and any other size from 4 up to 64
// bytes (the first 36 bytes after the size field taken as the 40-byte
// header's fields, missing ones 0); 1, 4, 8, 16 (5-5-5), 24 and 32 bits;
// uncompressed and run-length coded rows for 1, 4 and 8 bits; bottom-up and
// top-down rows. 16 and 32 bits are read the same whatever the compression
// and bit-field masks. Alpha is 255 except for 32 bits with "DecodeAlpha".
// Written: uncompressed 24 bits, or 32 with "EncodeAlpha", bottom-up, no
// resolution.

#include "GImageLoader.h"

class GImageLoaderBMP : public GStreamImageLoader {
public:
    GImageLoaderBMP();
    bool isBmp() const override { return true; }

    // 0, 1, 10, 12, 13 or 15.
    uint8_t open(GStream& stream, GImage& image, GPreviewRequest* preview) override;
    uint8_t readPixels(GStream& stream, GImage& image) override;
    // 0, 1, 6, 7, 12 or 16.
    uint8_t save(GStream& stream, GImage& image) override;
};
