#pragma once
// What the three portable anymap loaders share: the header and number
// readers, the row reader of each variant, the preview and the pixel loop,
// and the writer of PGM and PPM. The loaders differ only in their magic
// digits, samples per pixel and conversion.
//
// Header: "P", the variant digit, then width, height and (PGM, PPM) the
// maximum value as decimal numbers, which must be exactly 255. Comments run
// from "#" to the end of the line and count as white space wherever a
// character is read, pixel data included. Binary pixel data begin right
// after the character that ends the last number. Numbers above 2^31 - 1 are
// refused (10). Plain PBM takes one digit a pixel, so rows whose digits run
// together read as netpbm writes them.

#include <cstdint>

#include "GImageLoader.h"

class GImageLoaderPNM : public GStreamImageLoader {
public:
    enum class Kind { Bitmap, Greymap, Pixmap };

    // 0, 1, 10, 12, 13 or 15.
    uint8_t open(GStream& stream, GImage& image, GPreviewRequest* preview) override;
    uint8_t readPixels(GStream& stream, GImage& image) override;
    // PGM and PPM: 0, 1, 6, 7 or 12 ("BinaryEncoding" picks P5/P6 or P2/P3);
    // PBM: 4.
    uint8_t save(GStream& stream, GImage& image) override;

protected:
    GImageLoaderPNM(const GLoaderTraits& traits, Kind kind);

private:
    Kind m_kind;
};
