#pragma once
// A graphic of the class library that keeps its own packed 32-bit block:
// pixels in the byte order blue, green, red, alpha, rows top to bottom, the
// row length being width * 4. It draws by stretching the block with one
// StretchDIBits (alpha ignored); no GDI bitmap is made. Its size is fixed at
// construction.

#include <cstdint>

#include "GGeometry.h"
#include "VclGraphics.h"

namespace GH {
class Picture;
}

class GBitmap : public TGraphic {
    VCL_CLASS(GBitmap, TGraphic)

public:
    // Pixels not initialised. A width or height that is not positive makes
    // an empty 0 x 0 bitmap without a block; a block past the size limit of
    // pixel maps, or one the heap cannot give, throws GExNoMemory.
    GBitmap(int width, int height);
    // The rectangle's pixels of the picture's background image; pixels of
    // the rectangle that lie outside the image are transparent black.
    GBitmap(const GH::Picture& picture, const GRect& rect);
    // The whole background image.
    explicit GBitmap(const GH::Picture& picture);
    GBitmap(const GBitmap& other);
    GBitmap& operator=(const GBitmap&) = delete;
    ~GBitmap() override;

    GSize getSize() const { return GSize(m_width, m_height); }
    uint8_t* pixels() { return m_pixels; }
    const uint8_t* pixels() const { return m_pixels; }

    // The block turned by 90 degrees clockwise: (x, y) goes to
    // (height - 1 - y, x) of a height x width bitmap.
    GBitmap* makeRotatedCopy() const;
    GBitmap* clone() const { return new GBitmap(*this); }

    bool GetEmpty() const override { return false; }
    int GetHeight() const override { return m_height; }
    int GetWidth() const override { return m_width; }
    // The size, palette, streams and clipboard are not offered: these do
    // nothing.
    void SetHeight(int) override {}
    void SetPalette(HPALETTE) override {}
    void SetWidth(int) override {}
    void LoadFromStream(TStream*) override {}
    void SaveToStream(TStream*) override {}
    void LoadFromClipboardFormat(WORD, THandle, HPALETTE) override {}
    void SaveToClipboardFormat(WORD&, THandle&, HPALETTE&) override {}

    // Stretches the whole block into r of the canvas.
    void Draw(TCanvas* canvas, const TRect& r) override;

private:
    void allocate(int width, int height);

    int32_t m_width = 0;
    int32_t m_height = 0;
    uint8_t* m_pixels = nullptr;
    // The block's header (with the one colour table entry 32-bit blocks
    // never use): width, minus height, 32 bits, BI_RGB.
    BITMAPINFO m_info{};
};
