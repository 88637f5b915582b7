#pragma once
// The drawing wrapper that component paint operations receive: a device
// context it does not own, filled with solid colours, written on with its
// current font, and drawn on with 32-bit top-down pixel blocks through one
// StretchDIBits header prepared at construction (no GDI bitmap is made).

#include "GColor.h"
#include "GGeometry.h"
#include "GString.h"
#include "PlatGdi.h"

class GBitmap;

class GCanvas {
public:
    explicit GCanvas(HDC dc);
    ~GCanvas() = default;
    GCanvas(const GCanvas&) = delete;
    GCanvas& operator=(const GCanvas&) = delete;

    void setDC(HDC dc) { m_dc = dc; }
    HDC getDC() const { return m_dc; }

    // The clipping box of the device context (all zero when it has none).
    GRect getClipBox() const;
    // Solid fill with the high bytes of the colour's channels; right and
    // bottom are outside.
    bool fillRect(const GRect& rect, const GColor& color) const;
    // Width of the text in the current font, the text's bytes counted.
    int textWidth(const GString& text) const;
    // The text with its top-left at the point, over a transparent background.
    bool drawText(const GString& text, const GPoint& topLeft, const GColor& color) const;
    // Stretches source (its y counted from the top row of the block) of a
    // packed BGRA block of blockSize into dest.
    bool drawPixels(const GRect& dest, const GRect& source, const void* pixels, const GSize& blockSize);
    // The whole bitmap at its own size at the point.
    bool drawBitmap(const GPoint& topLeft, const GBitmap& bitmap);

private:
    HDC m_dc;
    // Header of the blocks (a colour table entry after it that 32-bit
    // blocks never use): width and the negative height are set per draw.
    BITMAPINFO m_blockHeader;
};
