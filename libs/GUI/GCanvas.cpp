/*
 * Wraps a device context with calls for filling, text and pixel blocks, using the code's own
 * geometry and colour types. The context comes from the caller and is not released here. Bitmaps
 * pass through drawPixels, which writes the block's size into a header kept in the object and
 * hands both to GDI.
 */
#include "GCanvas.h"

#include "GBitmap.h"
#include "PlatBitmap.h"
#include "PlatRegion.h"
#include "PlatText.h"

namespace {

BITMAPINFO blockHeader32()
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace

GCanvas::GCanvas(HDC dc) : m_dc(dc), m_blockHeader(blockHeader32()) {}

GRect GCanvas::getClipBox() const
{
    RECT box{};
    // A result of 0 means GDI failed, so the box is not used.
    if (GetClipBox(m_dc, &box) == 0)
        return GRect();
    return GRect(box.left, box.top, box.right, box.bottom);
}

bool GCanvas::fillRect(const GRect& rect, const GColor& color) const
{
    // Colour channels are reduced to their high byte, so 0x80FF becomes 0x80.
    const HBRUSH brush = CreateSolidBrush(RGB(BYTE(color.red >> 8), BYTE(color.green >> 8), BYTE(color.blue >> 8)));
    if (!brush)
        return false;
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    const bool ok = FillRect(m_dc, &r, brush) != 0;
    // The brush is freed whether or not the fill worked, or each call would leak a GDI object.
    DeleteObject(brush);
    return ok;
}

int GCanvas::textWidth(const GString& text) const
{
    // Measured with the font currently selected into the context; a failure counts as width 0.
    SIZE size{};
    if (!GetTextExtentPoint32A(m_dc, text.c_str(), text.length(), &size))
        return 0;
    return size.cx;
}

bool GCanvas::drawText(const GString& text, const GPoint& topLeft, const GColor& color) const
{
    // Keeps the background visible between the glyphs. This mode and the text colour stay set on
    // the context afterwards.
    SetBkMode(m_dc, TRANSPARENT);
    SetTextColor(m_dc, color.getColorRef());
    return ExtTextOutA(m_dc, topLeft.x, topLeft.y, 0, nullptr, text.c_str(), UINT(text.length()), nullptr) != 0;
}

bool GCanvas::drawPixels(const GRect& dest, const GRect& source, const void* pixels, const GSize& blockSize)
{
    if (!pixels || blockSize.width <= 0 || blockSize.height <= 0)
        return false;
    // Only the size varies between calls; the other fields stay as the constructor set them. Rows
    // must be packed 32-bit pixels, top row first, hence the minus sign.
    m_blockHeader.bmiHeader.biWidth = blockSize.width;
    m_blockHeader.bmiHeader.biHeight = -blockSize.height;
    const GSize d = dest.size();
    const GSize s = source.size();
    return StretchDIBits(m_dc, dest.left, dest.top, d.width, d.height, source.left, source.top, s.width, s.height,
                         pixels, &m_blockHeader, DIB_RGB_COLORS, SRCCOPY) > 0;
}

bool GCanvas::drawBitmap(const GPoint& topLeft, const GBitmap& bitmap)
{
    const GSize size = bitmap.getSize();
    // An empty bitmap has no pixels, so drawPixels returns false for it.
    return drawPixels(GRect(topLeft, size), GRect(size), bitmap.pixels(), size);
}
