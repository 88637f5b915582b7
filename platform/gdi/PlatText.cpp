#include "PlatText.h"

#include <algorithm>
#include <climits>

namespace plat {
namespace {

// 0x80-0x9F of CP1252; the rest of the code page is Latin-1.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The length of the UTF-8 sequence at s (n bytes left) and its code point;
// 0 when the bytes there are not one.
int utf8Sequence(const uint8_t* s, std::size_t n, uint32_t& codePoint)
{
    const uint8_t b0 = s[0];
    int length;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        codePoint = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        codePoint = b0 & 0x0F;
        if (b0 == 0xE0)
            low = 0xA0;  // overlong below
        else if (b0 == 0xED)
            high = 0x9F;  // surrogates above
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        codePoint = b0 & 0x07;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F;  // past U+10FFFF above
    } else {
        return 0;
    }
    if (n < static_cast<std::size_t>(length) || s[1] < low || s[1] > high)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(s[i]))
            return 0;
        codePoint = (codePoint << 6) | (s[i] & 0x3F);
    }
    return length;
}

inline uint8_t blend(uint8_t s, uint8_t d, unsigned a)
{
    return static_cast<uint8_t>((s * a + d * (255 - a) + 127) / 255);
}

// The part of a box inside the clip and the surface, in 64 bits so that far
// away positions cannot wrap.
struct Span {
    int64_t left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

Span cut(const TextSurface& surface, const TextBox& clip, int64_t left, int64_t top, int64_t right,
         int64_t bottom)
{
    Span s{std::max<int64_t>({left, clip.left, 0}), std::max<int64_t>({top, clip.top, 0}),
           std::min<int64_t>({right, clip.right, surface.width}),
           std::min<int64_t>({bottom, clip.bottom, surface.height})};
    return s;
}

}  // namespace

uint32_t cp1252ToUnicode(uint8_t byte)
{
    return (byte >= 0x80 && byte <= 0x9F) ? kCp1252High[byte - 0x80] : byte;
}

void decodeText(const char* text, std::size_t length, std::vector<TextChar>& out)
{
    out.clear();
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    for (std::size_t i = 0; i < length;) {
        uint32_t codePoint = s[i];
        int n = 1;
        if (s[i] >= 0x80) {
            n = utf8Sequence(s + i, length - i, codePoint);
            if (n == 0) {
                n = 1;
                codePoint = cp1252ToUnicode(s[i]);
            }
        }
        out.push_back({codePoint, static_cast<uint32_t>(i), static_cast<uint32_t>(n)});
        i += static_cast<std::size_t>(n);
    }
}

void layoutText(FontInstance& font, const char* text, std::size_t length, GlyphRun& run, const int* dx)
{
    decodeText(text, length, run.chars);
    const std::size_t count = run.chars.size();
    std::vector<uint32_t> codePoints(count);
    for (std::size_t i = 0; i < count; ++i)
        codePoints[i] = run.chars[i].codePoint;
    run.glyphs.assign(count, nullptr);
    font.glyphs(codePoints.data(), count, run.glyphs.data());
    run.pen.resize(count);
    int64_t pen = 0;
    for (std::size_t i = 0; i < count; ++i) {
        run.pen[i] = static_cast<int>(pen);
        int64_t step = run.glyphs[i]->advance;
        if (dx) {
            step = 0;
            for (uint32_t b = 0; b < run.chars[i].byteLength; ++b)
                step += dx[run.chars[i].byteStart + b];
        }
        pen = std::clamp<int64_t>(pen + step, INT_MIN / 2, INT_MAX / 2);
    }
    run.advance = static_cast<int>(pen);
}

void drawGlyphRun(const TextSurface& surface, const TextBox& clip, const GlyphRun& run, int x, int y,
                  TextColour colour)
{
    const int bpp = surface.bytesPerPixel;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        const Glyph& g = *run.glyphs[i];
        const int64_t gx = int64_t{x} + run.pen[i] + g.left;
        const int64_t gy = int64_t{y} - g.top;
        const Span s = cut(surface, clip, gx, gy, gx + g.width, gy + g.rows);
        if (s.empty())
            continue;
        for (int64_t row = s.top; row < s.bottom; ++row) {
            const uint8_t* src = g.coverage.data() + (row - gy) * g.width + (s.left - gx);
            uint8_t* dst = surface.pixels + row * surface.stride + s.left * bpp;
            if (bpp == 4) {
                for (int64_t col = s.left; col < s.right; ++col, ++src, dst += 4) {
                    const unsigned a = *src;
                    if (a == 0)
                        continue;
                    dst[0] = blend(colour.blue, dst[0], a);
                    dst[1] = blend(colour.green, dst[1], a);
                    dst[2] = blend(colour.red, dst[2], a);
                    dst[3] = 0;
                }
            } else {
                for (int64_t col = s.left; col < s.right; ++col, ++src, ++dst)
                    if (*src)
                        *dst = blend(colour.blue, *dst, *src);
            }
        }
    }
}

void fillTextBox(const TextSurface& surface, const TextBox& clip, const TextBox& box, TextColour colour)
{
    const Span s = cut(surface, clip, box.left, box.top, box.right, box.bottom);
    if (s.empty())
        return;
    const int bpp = surface.bytesPerPixel;
    for (int64_t row = s.top; row < s.bottom; ++row) {
        uint8_t* dst = surface.pixels + row * surface.stride + s.left * bpp;
        for (int64_t col = s.left; col < s.right; ++col, dst += bpp) {
            if (bpp == 4) {
                dst[0] = colour.blue;
                dst[1] = colour.green;
                dst[2] = colour.red;
                dst[3] = 0;
            } else {
                dst[0] = colour.blue;
            }
        }
    }
}

Coverage rasteriseText(FontInstance& font, const char* text, std::size_t length)
{
    GlyphRun run;
    layoutText(font, text, length, run);
    Coverage c;
    c.width = std::max(0, run.advance);
    c.height = font.metrics().height;
    c.pixels.assign(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height), 0);
    const TextSurface surface{c.pixels.data(), c.width, c.height, c.width, 1};
    drawGlyphRun(surface, TextBox{0, 0, c.width, c.height}, run, 0, font.metrics().ascent,
                 TextColour{255, 255, 255});
    return c;
}

namespace {

const char kEllipsis[] = "...";

// A line in the making: a range of the shown text.
struct LineRange {
    std::size_t begin, end;
};

class DrawTextEngine {
public:
    DrawTextEngine(const DrawTextMeasure& measure, const TextBox& rect, UINT format)
        : m_measure(measure), m_rect(rect), m_format(format)
    {
    }

    void run(const char* text, std::size_t length, DrawTextLayout& layout)
    {
        stripPrefixes(text, length);
        std::vector<LineRange> lines;
        splitLines(lines);
        const bool calc = (m_format & DT_CALCRECT) != 0;
        const int lineHeight = m_measure.lineHeight;
        const int boxWidth = m_rect.right - m_rect.left;
        bool leftOver = false;
        if (!calc && (m_format & DT_EDITCONTROL) && !(m_format & DT_SINGLELINE)) {
            const int64_t room = int64_t{m_rect.bottom} - m_rect.top;
            std::size_t shown = lineHeight > 0 ? static_cast<std::size_t>(std::max<int64_t>(0, room / lineHeight))
                                               : lines.size();
            if (shown < lines.size()) {
                lines.resize(shown);
                leftOver = true;
            }
        }

        int top = m_rect.top;
        if ((m_format & DT_SINGLELINE) && (m_format & DT_VCENTER))
            top = m_rect.top + (m_rect.bottom - m_rect.top - lineHeight) / 2;
        int widest = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            DrawTextLine line;
            line.text = m_shown.substr(lines[i].begin, lines[i].end - lines[i].begin);
            for (uint32_t u : m_underlined)
                if (u >= lines[i].begin && u < lines[i].end)
                    line.underlined.push_back(static_cast<uint32_t>(u - lines[i].begin));
            line.width = width(line.text.data(), line.text.size());
            if (!calc && (m_format & DT_END_ELLIPSIS)) {
                const bool last = i + 1 == lines.size();
                if (line.width > boxWidth || (last && leftOver))
                    cutWithEllipsis(line, boxWidth);
            }
            widest = std::max(widest, line.width);
            if (m_format & DT_CENTER)
                line.x = m_rect.left + (boxWidth - line.width) / 2;
            else if (m_format & DT_RIGHT)
                line.x = m_rect.right - line.width;
            else
                line.x = m_rect.left;
            line.y = top + static_cast<int>(i) * lineHeight;
            layout.lines.push_back(std::move(line));
        }
        const int height = static_cast<int>(lines.size()) * lineHeight;
        layout.rect = m_rect;
        layout.rect.right = m_rect.left + widest;
        layout.rect.bottom = m_rect.top + height;
        layout.result = ((m_format & DT_SINGLELINE) && (m_format & DT_VCENTER)) ? top - m_rect.top + height : height;
    }

private:
    int width(const char* text, std::size_t length)
    {
        if (length == 0)
            return 0;
        m_measure.extents(text, length, m_extents);
        return m_extents.back();
    }

    // The shown text and its underlined characters.
    void stripPrefixes(const char* text, std::size_t length)
    {
        if (m_format & DT_NOPREFIX) {
            m_shown.assign(text, length);
            return;
        }
        for (std::size_t i = 0; i < length; ++i) {
            if (text[i] != '&') {
                m_shown += text[i];
                continue;
            }
            if (++i == length)
                break;
            if (text[i] != '&')
                m_underlined.push_back(static_cast<uint32_t>(m_shown.size()));
            m_shown += text[i];
        }
    }

    void splitLines(std::vector<LineRange>& lines)
    {
        const std::size_t n = m_shown.size();
        if (m_format & DT_SINGLELINE) {
            lines.push_back({0, n});
            return;
        }
        std::size_t start = 0;
        for (std::size_t i = 0; i <= n; ++i) {
            if (i < n && m_shown[i] != '\n' && m_shown[i] != '\r')
                continue;
            if (i == n && start == n && !lines.empty())
                break;  // a last line break ends the last line; it starts none
            if (m_format & DT_WORDBREAK)
                wrap(start, i, lines);
            else
                lines.push_back({start, i});
            if (i + 1 < n && m_shown[i] == '\r' && m_shown[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }

    // Breaks the paragraph [begin, end) into lines no wider than the box.
    void wrap(std::size_t begin, std::size_t end, std::vector<LineRange>& lines)
    {
        const int64_t boxWidth = int64_t{m_rect.right} - m_rect.left;
        std::size_t pos = begin;
        bool first = true;
        while (first || pos < end) {
            std::size_t stop = end;
            while (stop > pos && m_shown[stop - 1] == ' ')
                --stop;
            if (stop == pos) {
                if (first)
                    lines.push_back({pos, pos});
                break;
            }
            m_measure.extents(m_shown.data() + pos, stop - pos, m_extents);
            const std::vector<int> ext = m_extents;
            auto widthTo = [&](std::size_t e) { return e == pos ? 0 : ext[e - pos - 1]; };
            std::size_t lineEnd = stop, next = stop;
            if (widthTo(stop) > boxWidth) {
                // The last blank that leaves the text before it inside the box.
                std::size_t blank = std::string::npos;
                for (std::size_t b = pos + 1; b < stop; ++b) {
                    if (m_shown[b] != ' ' || m_shown[b - 1] == ' ')
                        continue;
                    if (widthTo(b) > boxWidth)
                        break;
                    blank = b;
                }
                if (blank != std::string::npos) {
                    lineEnd = blank;
                    next = blank;
                } else if (m_format & DT_EDITCONTROL) {
                    // Between characters: as many as fit, at least one.
                    std::size_t k = pos + 1;
                    while (k < stop && (m_shown[k] & 0xC0) == 0x80)
                        ++k;
                    for (std::size_t e = k; e < stop; ++e) {
                        if ((m_shown[e] & 0xC0) == 0x80)
                            continue;
                        if (widthTo(e) > boxWidth)
                            break;
                        k = e;
                    }
                    lineEnd = k;
                    next = k;
                } else {
                    std::size_t e = pos;
                    while (e < stop && m_shown[e] != ' ')
                        ++e;
                    lineEnd = e;
                    next = e;
                }
            }
            while (lineEnd > pos && m_shown[lineEnd - 1] == ' ')
                --lineEnd;
            lines.push_back({pos, lineEnd});
            while (next < end && m_shown[next] == ' ')
                ++next;
            pos = next;
            first = false;
        }
    }

    void cutWithEllipsis(DrawTextLine& line, int boxWidth)
    {
        const int dots = width(kEllipsis, 3);
        std::size_t keep = 0;
        if (!line.text.empty()) {
            m_measure.extents(line.text.data(), line.text.size(), m_extents);
            for (std::size_t e = 1; e <= line.text.size(); ++e) {
                if (e < line.text.size() && (line.text[e] & 0xC0) == 0x80)
                    continue;  // inside a character
                if (int64_t{m_extents[e - 1]} + dots > boxWidth)
                    break;
                keep = e;
            }
        }
        line.text.resize(keep);
        line.text += kEllipsis;
        line.underlined.erase(std::remove_if(line.underlined.begin(), line.underlined.end(),
                                             [keep](uint32_t u) { return u >= keep; }),
                              line.underlined.end());
        line.width = width(line.text.data(), line.text.size());
    }

    const DrawTextMeasure& m_measure;
    TextBox m_rect;
    UINT m_format;
    std::string m_shown;
    std::vector<uint32_t> m_underlined;
    std::vector<int> m_extents;
};

}  // namespace

void layoutDrawText(const DrawTextMeasure& measure, const char* text, std::size_t length, const TextBox& rect,
                    UINT format, DrawTextLayout& layout)
{
    layout = DrawTextLayout{};
    DrawTextEngine(measure, rect, format).run(text, length, layout);
}

}  // namespace plat
