#pragma once
// A memory DC with a font of its own, and a 32-bit top-down DIB section for
// it once the size is known; all freed with it. The text and skin-sheet
// commands draw on it.

#include <cstdint>
#include <cstring>
#include <string>

#include "PlatBitmap.h"
#include "PlatFont.h"
#include "PlatGdi.h"

namespace ghtool {

class TextPage {
public:
    TextPage(const std::string& face, LONG height, bool bold, bool italic)
    {
        m_dc = CreateCompatibleDC(0);
        m_font = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, 0, 0, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                             face.c_str());
        if (m_dc && m_font)
            m_oldFont = SelectObject(m_dc, m_font);
    }
    ~TextPage()
    {
        if (m_oldBitmap)
            SelectObject(m_dc, m_oldBitmap);
        if (m_oldFont)
            SelectObject(m_dc, m_oldFont);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
        DeleteObject(m_font);
    }
    TextPage(const TextPage&) = delete;
    TextPage& operator=(const TextPage&) = delete;

    // 0 when the DC or its font could not be made.
    HDC dc() const { return m_oldFont ? m_dc : 0; }

    // A white page of the size; false when it cannot be made.
    bool makePage(int32_t width, int32_t height)
    {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &m_bits, 0, 0);
        if (!m_bitmap || !m_dc)
            return false;
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        m_width = width;
        m_height = height;
        std::memset(m_bits, 0xFF, std::size_t(width) * std::size_t(height) * 4);
        return m_oldBitmap != 0;
    }

    uint8_t* bits() const { return static_cast<uint8_t*>(m_bits); }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

private:
    HDC m_dc = 0;
    HFONT m_font = 0;
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_oldFont = 0, m_oldBitmap = 0;
    void* m_bits = nullptr;
    int32_t m_width = 0, m_height = 0;
};

}  // namespace ghtool
