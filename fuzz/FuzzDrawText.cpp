// Text from outside (text layers, captions, ini values) through decoding, the
// DrawText layout and DrawTextA on a small page. Input: two bytes of format
// flags (little-endian), one byte of box width, one of box height, then the
// text. Checks that every byte decodes exactly once and that the layout only
// shows bytes of the text (or the ellipsis) on lines inside the box's rows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PlatBitmap.h"
#include "PlatFont.h"
#include "PlatGdi.h"
#include "PlatText.h"

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const UINT format = (UINT(data[0]) | UINT(data[1]) << 8) & ~DT_CALCRECT;
    const int width = data[2], height = data[3];
    const char* text = reinterpret_cast<const char*>(data + 4);
    const std::size_t length = std::min<std::size_t>(size - 4, 512);

    std::vector<plat::TextChar> chars;
    plat::decodeText(text, length, chars);
    std::size_t next = 0;
    for (const plat::TextChar& c : chars) {
        require(c.byteStart == next && c.byteLength >= 1 && c.byteLength <= 4 && c.codePoint <= 0x10FFFF);
        next += c.byteLength;
    }
    require(next == length);

    plat::DrawTextMeasure measure;
    measure.lineHeight = 7;
    measure.extents = [](const char* t, std::size_t n, std::vector<int>& out) {
        std::vector<plat::TextChar> cs;
        plat::decodeText(t, n, cs);
        out.assign(n, 0);
        int x = 0;
        for (const plat::TextChar& c : cs) {
            x += 1 + int(c.codePoint % 9);
            for (uint32_t b = 0; b < c.byteLength; ++b)
                out[c.byteStart + b] = x;
        }
    };
    const std::string whole(text, length);
    for (UINT extra : {0u, UINT(DT_CALCRECT)}) {
        plat::DrawTextLayout layout;
        plat::layoutDrawText(measure, text, length, plat::TextBox{0, 0, width, height}, format | extra, layout);
        for (const plat::DrawTextLine& line : layout.lines) {
            for (char ch : line.text)
                require(ch == '.' || whole.find(ch) != std::string::npos);
            for (uint32_t u : line.underlined)
                require(u < line.text.size());
        }
        require(layout.result >= 0);
    }

    // The real thing, on a page small enough to keep runs quick.
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, 64, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HFONT font = CreateFontA(-(1 + height % 40), 0, 0, 0, (format & 1) ? FW_BOLD : FW_NORMAL, format & 2, format & 4,
                             format & 8, DEFAULT_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT rect{-3, -2, width / 3, height / 6};
    DrawTextA(dc, text, int(length), &rect, format);
    TextOutA(dc, width % 64 - 20, height % 32 - 10, text, int(length));
    SelectObject(dc, oldFont);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return 0;
}
