/*
 * Turns byte strings into placed glyphs and paints them on 4-byte or 1-byte surfaces, with the
 * text calls of the drawing interface on top. Bytes are decoded to code points, given glyphs and
 * pen positions in a GlyphRun, then blended through clip boxes. DrawTextA first has the engine
 * break and place lines in logical units through a measuring callback, then lays each line out
 * again in device pixels. Both drawing paths end in drawLine, which expects the lock to be held
 * and paints backgrounds before glyphs. Byte offsets into the text tie characters, advances,
 * extents and underlines together.
 */
#include "PlatText.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "PlatFont_p.h"
#include "PlatGdi.h"

namespace plat {
namespace {

// 0x80-0x9F of CP1252; the rest of the code page is Latin-1.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// In UTF-8 every byte after the first has the form 10xxxxxx.
bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The length of the UTF-8 sequence at s (n bytes left) and its code point;
// 0 when the bytes there are not one.
int utf8Sequence(const uint8_t* s, std::size_t n, uint32_t& codePoint)
{
    // n must be at least 1, as the first byte is read unchecked. codePoint is written before the
    // later bytes are tested, so after a result of 0 it holds nothing useful and the caller has to
    // set it again.
    const uint8_t b0 = s[0];
    int length;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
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
    // The length test has to come first, since s[1] may lie past the end of the text.
    if (n < static_cast<std::size_t>(length) || s[1] < low || s[1] > high)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(s[i]))
            return 0;
        // Each further byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        codePoint = (codePoint << 6) | (s[i] & 0x3F);
    }
    return length;
}

// Mixes s over d by the coverage a, 0 to 255, rounding to the nearest value. At 0 the result is
// exactly d, at 255 exactly s; s = 255, d = 0, a = 128 gives 32767 / 255 = 128.
inline uint8_t blend(uint8_t s, uint8_t d, unsigned a)
{
    return static_cast<uint8_t>((s * a + d * (255 - a) + 127) / 255);
}

// The part of a box inside the clip and the surface, in 64 bits so that far
// away positions cannot wrap.
struct Span {
    // Half-open like the rectangles: right and bottom are the first column and row outside.
    int64_t left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

// Takes the largest of the near edges and the smallest of the far ones. Without an overlap the
// result is inverted, not zeroed, so callers must ask empty() before using it: on a surface 10
// wide, a box from 8 to 15 gives 8 to 10, one from 12 to 15 gives 12 to 10.
Span cut(const TextSurface& surface, const TextBox& clip, int64_t left, int64_t top, int64_t right,
         int64_t bottom)
{
    Span s{std::max<int64_t>({left, clip.left, 0}), std::max<int64_t>({top, clip.top, 0}),
           std::min<int64_t>({right, clip.right, surface.width}),
           std::min<int64_t>({bottom, clip.bottom, surface.height})};
    return s;
}

}  // namespace

// Total over all bytes: the places CP1252 leaves undefined, such as 0x81, map to themselves, so no
// byte is lost or refused.
uint32_t cp1252ToUnicode(uint8_t byte)
{
    return (byte >= 0x80 && byte <= 0x9F) ? kCp1252High[byte - 0x80] : byte;
}

// Valid UTF-8 wins, and a byte that starts no valid sequence is read alone as CP1252, so both
// encodings may mix in one string: C3 A9 and a lone E9 before a blank both give U+00E9. The
// entries cover the text without gaps or overlaps, which the per-byte arrays elsewhere rely on.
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

// Pen positions are relative to the start of the run, in device pixels. dx, if given, replaces the
// glyphs' own advances and needs one entry for each byte of the text, not for each character.
void layoutText(FontInstance& font, const char* text, std::size_t length, GlyphRun& run, const int* dx)
{
    decodeText(text, length, run.chars);
    const std::size_t count = run.chars.size();
    std::vector<uint32_t> codePoints(count);
    for (std::size_t i = 0; i < count; ++i)
        codePoints[i] = run.chars[i].codePoint;
    run.glyphs.assign(count, nullptr);
    // All glyphs are asked for in one call. Every slot must come back filled, because the pointers
    // are followed below without a test.
    font.glyphs(codePoints.data(), count, run.glyphs.data());
    run.pen.resize(count);
    int64_t pen = 0;
    for (std::size_t i = 0; i < count; ++i) {
        run.pen[i] = static_cast<int>(pen);
        int64_t step = run.glyphs[i]->advance;
        if (dx) {
            step = 0;
            // A character of several bytes moves the pen by the sum of its entries: a two-byte
            // character with dx 5 and 3 steps 8.
            for (uint32_t b = 0; b < run.chars[i].byteLength; ++b)
                step += dx[run.chars[i].byteStart + b];
        }
        // Half the int range leaves room for a position to be added to the pen later without
        // overflow in ordinary use.
        pen = std::clamp<int64_t>(pen + step, INT_MIN / 2, INT_MAX / 2);
    }
    run.advance = static_cast<int>(pen);
}

// x is the pen's start and y the baseline. Blending the same pixel twice makes it heavier, so a
// caller that draws one run through several clip boxes must pass boxes that do not overlap.
void drawGlyphRun(const TextSurface& surface, const TextBox& clip, const GlyphRun& run, int x, int y,
                  TextColour colour)
{
    const int bpp = surface.bytesPerPixel;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        const Glyph& g = *run.glyphs[i];
        const int64_t gx = int64_t{x} + run.pen[i] + g.left;
        // top counts upwards from the baseline: with y = 20 and top = 12 the first glyph row lands
        // on row 8.
        const int64_t gy = int64_t{y} - g.top;
        const Span s = cut(surface, clip, gx, gy, gx + g.width, gy + g.rows);
        if (s.empty())
            continue;
        for (int64_t row = s.top; row < s.bottom; ++row) {
            // Skips the rows and columns of the coverage that were cut off above and to the left,
            // so source and target start at the same pixel.
            const uint8_t* src = g.coverage.data() + (row - gy) * g.width + (s.left - gx);
            uint8_t* dst = surface.pixels + row * surface.stride + s.left * bpp;
            if (bpp == 4) {
                for (int64_t col = s.left; col < s.right; ++col, ++src, dst += 4) {
                    const unsigned a = *src;
                    // Uncovered pixels are left wholly alone, their fourth byte included.
                    if (a == 0)
                        continue;
                    dst[0] = blend(colour.blue, dst[0], a);
                    dst[1] = blend(colour.green, dst[1], a);
                    dst[2] = blend(colour.red, dst[2], a);
                    dst[3] = 0;
                }
            } else {
                // A 1-byte surface takes the blue component as its value. With 255 on a zeroed
                // surface, blend returns the coverage itself.
                for (int64_t col = s.left; col < s.right; ++col, ++src, ++dst)
                    if (*src)
                        *dst = blend(colour.blue, *dst, *src);
            }
        }
    }
}

// Overwrites instead of blending, so overlapping clip boxes do no harm here, unlike for glyphs.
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

// Draws in full white on a zeroed 1-byte surface, so the pixels end up as coverage. The picture is
// as wide as the advance and as high as the font: ink that reaches outside is cut off, and empty
// text gives width 0 and no pixels.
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
    // Byte offsets into m_shown, after prefixes are removed, with end excluded.
    std::size_t begin, end;
};

// Computes the layout without touching a DC; box, widths and line height only have to share one
// unit. An engine serves a single run, because the shown text and the underline list are appended
// to and never cleared.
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
        // When only measuring, no line is dropped or shortened, so the rectangle covers the full
        // text.
        const bool calc = (m_format & DT_CALCRECT) != 0;
        const int lineHeight = m_measure.lineHeight;
        const int boxWidth = m_rect.right - m_rect.left;
        bool leftOver = false;
        if (!calc && (m_format & DT_EDITCONTROL) && !(m_format & DT_SINGLELINE)) {
            // Only whole lines are kept: a box 50 high with lines of 16 shows 3. A line height of
            // 0 or less keeps them all and avoids the division.
            const int64_t room = int64_t{m_rect.bottom} - m_rect.top;
            std::size_t shown = lineHeight > 0 ? static_cast<std::size_t>(std::max<int64_t>(0, room / lineHeight))
                                               : lines.size();
            if (shown < lines.size()) {
                lines.resize(shown);
                leftOver = true;
            }
        }

        int top = m_rect.top;
        // For a box 30 high and a line of 16 the text starts 7 down. A box lower than the line
        // gives a negative offset, and the line begins above it.
        if ((m_format & DT_SINGLELINE) && (m_format & DT_VCENTER))
            top = m_rect.top + (m_rect.bottom - m_rect.top - lineHeight) / 2;
        int widest = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            DrawTextLine line;
            line.text = m_shown.substr(lines[i].begin, lines[i].end - lines[i].begin);
            // Offsets into the whole text become offsets into this line. One that fell on a line
            // break or a dropped blank belongs to no line and vanishes.
            for (uint32_t u : m_underlined)
                if (u >= lines[i].begin && u < lines[i].end)
                    line.underlined.push_back(static_cast<uint32_t>(u - lines[i].begin));
            line.width = width(line.text.data(), line.text.size());
            if (!calc && (m_format & DT_END_ELLIPSIS)) {
                const bool last = i + 1 == lines.size();
                // The last line kept gets the dots even if it fits, to show that more lines
                // follow.
                if (line.width > boxWidth || (last && leftOver))
                    cutWithEllipsis(line, boxWidth);
            }
            widest = std::max(widest, line.width);
            // Centring is tested first and wins if both flags are set. A line wider than the box
            // then starts left of it.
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
        // Left and top stay as given; right and bottom follow the text, whatever its alignment.
        layout.rect = m_rect;
        layout.rect.right = m_rect.left + widest;
        layout.rect.bottom = m_rect.top + height;
        // The result is measured from the top of the box, so a centred single line adds its
        // offset: 7 + 16 = 23 for the box of 30 above.
        layout.result = ((m_format & DT_SINGLELINE) && (m_format & DT_VCENTER)) ? top - m_rect.top + height : height;
    }

private:
    int width(const char* text, std::size_t length)
    {
        // Without this test back() would be called on an empty vector.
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
        // An ampersand marks the next character and is not shown: "&File" becomes "File" with
        // offset 0 underlined, "A&&B" becomes "A&B" with none, and a lone ampersand at the end
        // disappears.
        for (std::size_t i = 0; i < length; ++i) {
            if (text[i] != '&') {
                m_shown += text[i];
                continue;
            }
            if (++i == length)
                break;
            // Taken before the character is appended, so it is the offset of its first byte, which
            // drawLine compares with byteStart.
            if (text[i] != '&')
                m_underlined.push_back(static_cast<uint32_t>(m_shown.size()));
            m_shown += text[i];
        }
    }

    void splitLines(std::vector<LineRange>& lines)
    {
        const std::size_t n = m_shown.size();
        // Line breaks stay in the text as ordinary characters here.
        if (m_format & DT_SINGLELINE) {
            lines.push_back({0, n});
            return;
        }
        std::size_t start = 0;
        // Runs one past the last byte so that the end of the text closes the last line. Empty text
        // still gives one empty line, and "A\r\nB" gives [0, 1) and [3, 4).
        for (std::size_t i = 0; i <= n; ++i) {
            if (i < n && m_shown[i] != '\n' && m_shown[i] != '\r')
                continue;
            if (i == n && start == n && !lines.empty())
                break;  // a last line break ends the last line; it starts none
            if (m_format & DT_WORDBREAK)
                wrap(start, i, lines);
            else
                lines.push_back({start, i});
            // CR LF counts as one break; without the extra step it would leave an empty line
            // between the two.
            if (i + 1 < n && m_shown[i] == '\r' && m_shown[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }

    // Breaks the paragraph [begin, end) into lines no wider than the box.
    void wrap(std::size_t begin, std::size_t end, std::vector<LineRange>& lines)
    {
        // With 10 units a character and a box of 50, "ab cd ef" breaks into "ab cd", exactly 50
        // wide, and "ef".
        const int64_t boxWidth = int64_t{m_rect.right} - m_rect.left;
        std::size_t pos = begin;
        bool first = true;
        while (first || pos < end) {
            // Blanks at the end are not measured, so they alone can never force a break.
            std::size_t stop = end;
            while (stop > pos && m_shown[stop - 1] == ' ')
                --stop;
            // A paragraph that is empty or all blanks still takes up one line; blanks left after
            // an earlier line add none.
            if (stop == pos) {
                if (first)
                    lines.push_back({pos, pos});
                break;
            }
            m_measure.extents(m_shown.data() + pos, stop - pos, m_extents);
            const std::vector<int> ext = m_extents;
            // Extents are stored per byte from pos on, so text that ends before e has its width at
            // entry e - pos - 1.
            auto widthTo = [&](std::size_t e) { return e == pos ? 0 : ext[e - pos - 1]; };
            std::size_t lineEnd = stop, next = stop;
            if (widthTo(stop) > boxWidth) {
                // The last blank that leaves the text before it inside the box.
                std::size_t blank = std::string::npos;
                for (std::size_t b = pos + 1; b < stop; ++b) {
                    // Only the first blank of a group is a candidate, so the line never ends in
                    // blanks.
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
                    // The first character is taken whatever its width, otherwise pos would stand
                    // still in a very narrow box. Continuation bytes are stepped over to keep a
                    // UTF-8 character whole. At 10 a character, a box of 25 splits "abcd" into
                    // "ab" and "cd".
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
                    // A word wider than the box stays whole and sticks out; run may still shorten
                    // it with dots.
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
            // The blanks at the break belong to neither line, so a continued line starts with a
            // word.
            while (next < end && m_shown[next] == ' ')
                ++next;
            pos = next;
            first = false;
        }
    }

    // Keeps the longest start of the line that fits together with the dots: at 10 a character,
    // dots 15 wide and a box of 50, "abcdef" becomes "abc..." (30 + 15 fits, 40 + 15 does not). If
    // nothing fits, the dots stand alone, even when they are wider than the box.
    void cutWithEllipsis(DrawTextLine& line, int boxWidth)
    {
        // Must be measured before the line, since width() overwrites the m_extents read below.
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
        // Marks on removed characters have to go, or they would now underline the dots.
        line.underlined.erase(std::remove_if(line.underlined.begin(), line.underlined.end(),
                                             [keep](uint32_t u) { return u >= keep; }),
                              line.underlined.end());
        line.width = width(line.text.data(), line.text.size());
    }

    // Held by reference, so the measure must outlive the engine.
    const DrawTextMeasure& m_measure;
    TextBox m_rect;
    UINT m_format;
    std::string m_shown;
    std::vector<uint32_t> m_underlined;
    // Shared scratch space: every measurement replaces the one before.
    std::vector<int> m_extents;
};

}  // namespace

void layoutDrawText(const DrawTextMeasure& measure, const char* text, std::size_t length, const TextBox& rect,
                    UINT format, DrawTextLayout& layout)
{
    // The engine appends its lines, so a layout that is used again must start empty.
    layout = DrawTextLayout{};
    DrawTextEngine(measure, rect, format).run(text, length, layout);
}

}  // namespace plat

namespace plat::gdi {
namespace {

// Splits a pixel from its lowest byte up; the top byte is dropped.
TextColour colourOf(uint32_t pixel)
{
    return TextColour{uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16)};
}

// How one line of text is to be drawn, in device pixels.
struct LineDraw {
    // The run and the underline list are borrowed and must live until drawLine returns.
    const GlyphRun* run = nullptr;
    int x = 0;         // the pen's start
    int baseline = 0;
    UINT options = 0;  // ETO_OPAQUE, ETO_CLIPPED
    bool hasRect = false;
    RECT rect{};       // for the options
    const std::vector<uint32_t>* underlined = nullptr;  // byte offsets of single underlined characters
};

// Draws a laid-out line on a DC: the opaque rectangle, the cell background,
// the glyphs, then underline and strike-out. Call locked.
bool drawLine(DC& dc, const DeviceFont& font, const LineDraw& line)
{
    SurfaceAccess access(dc, true);
    Bitmap* bitmap = access.bitmap();
    if (!bitmap || !bitmap->surface.top)
        return false;
    const TextSurface surface{bitmap->surface.top, bitmap->width, bitmap->height, bitmap->surface.stride, 4};
    const plat::FontMetrics& m = font.instance->metrics();
    const GlyphRun& run = *line.run;
    // Positions and clip sets are in device coordinates; the origin is added only when a box or
    // pen position is handed to the surface.
    const int64_t ox = dc.origin.x, oy = dc.origin.y;

    // Two reaches are kept apart: ETO_CLIPPED narrows the cell background, glyphs and bars, while
    // the opaque rectangle is filled through the full one.
    PixelSet reach = reachable(dc);
    PixelSet textReach = reach;
    if (line.hasRect && (line.options & ETO_CLIPPED))
        textReach = PixelSet::combine(reach, PixelSet::rect(line.rect.left, line.rect.top, line.rect.right,
                                                            line.rect.bottom),
                                      PixelSet::Op::And);
    // The clip as boxes in surface coordinates, only those near the text.
    auto boxesOf = [&](const PixelSet& set, const TextBox& near) {
        std::vector<TextBox> boxes;
        for (const PixelSet::Band& band : set.bands()) {
            if (band.y1 <= near.top || band.y0 >= near.bottom)
                continue;
            // xs holds pairs of start and end: with {0, 10, 20, 30} and a text from 12 to 25 only
            // the box from 20 to 30 is kept. Boxes are passed whole, and the drawing functions cut
            // them to size.
            for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2)
                if (band.xs[i + 1] > near.left && band.xs[i] < near.right)
                    boxes.push_back(TextBox{int(band.xs[i] + ox), int(band.y0 + oy), int(band.xs[i + 1] + ox),
                                            int(band.y1 + oy)});
        }
        return boxes;
    };
    auto fill = [&](const PixelSet& set, const TextBox& box, TextColour colour) {
        for (const TextBox& clip : boxesOf(set, box))
            fillTextBox(surface, clip,
                        TextBox{int(box.left + ox), int(box.top + oy), int(box.right + ox), int(box.bottom + oy)},
                        colour);
    };
    const TextColour text = colourOf(devicePixel(dc, dc.state.textColour));
    const TextColour back = colourOf(devicePixel(dc, dc.state.bkColour));

    if (line.hasRect && (line.options & ETO_OPAQUE))
        fill(reach, TextBox{line.rect.left, line.rect.top, line.rect.right, line.rect.bottom}, back);
    // Given advances may be negative, which puts the end of the run left of its start, so the
    // edges are put in order.
    const int left = std::min(line.x, line.x + run.advance), right = std::max(line.x, line.x + run.advance);
    const TextBox cell{left, line.baseline - m.ascent, right, line.baseline + m.descent};
    if (dc.state.bkMode == OPAQUE)
        fill(textReach, cell, back);

    // Every glyph may reach past its cell: the clip boxes near the ink.
    const int reachX = m.maxCharWidth + m.ppemX, reachY = m.ppemY + m.height;
    const TextBox ink{cell.left - reachX, cell.top - reachY, cell.right + reachX, cell.bottom + reachY};
    for (const TextBox& clip : boxesOf(textReach, ink))
        drawGlyphRun(surface, clip, run, int(line.x + ox), int(line.baseline + oy), text);

    // top is counted downwards from the baseline. Bars use the text colour and come last, so they
    // lie over the glyphs.
    auto bar = [&](int from, int to, int top, int thickness) {
        fill(textReach, TextBox{from, line.baseline + top, to, line.baseline + top + thickness}, text);
    };
    if (font.font->logFont.lfUnderline)
        bar(left, right, m.underlineTop, m.underlineThickness);
    if (font.font->logFont.lfStrikeOut)
        bar(left, right, m.strikeoutTop, m.strikeoutThickness);
    // An offset has to equal the first byte of a character to draw a bar; it then spans that
    // character's advance alone.
    if (line.underlined)
        for (uint32_t offset : *line.underlined)
            for (std::size_t i = 0; i < run.chars.size(); ++i)
                if (run.chars[i].byteStart == offset)
                    bar(line.x + run.pen[i], line.x + run.end(i), m.underlineTop, m.underlineThickness);
    return true;
}

// The extent after every byte of a laid-out text, in logical units.
void logicalExtents(const GlyphRun& run, std::size_t length, const TextScale& scale, std::vector<int>& out)
{
    // Every byte of a character gets the extent of the character's end: at a scale of 1, a
    // two-byte character 8 wide and a one-byte one 7 wide give {8, 8, 15}. Converting running ends
    // instead of single advances keeps rounding from adding up. length must be that of the text
    // laid out.
    out.assign(length, 0);
    for (std::size_t i = 0; i < run.chars.size(); ++i) {
        const int end = scale.toLogicalX(run.end(i));
        for (uint32_t b = 0; b < run.chars[i].byteLength; ++b)
            out[run.chars[i].byteStart + b] = end;
    }
}

// Text extents and the line height of DrawTextA both come from here, so a measured height matches
// the spacing of drawn lines.
int logicalHeight(const plat::FontMetrics& m, const TextScale& scale)
{
    return scale.toLogicalY(m.ascent) + scale.toLogicalY(m.descent);
}

}  // namespace
}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

// Stores the flags as they come and returns the previous ones; GDI_ERROR means there is no such
// DC.
UINT SetTextAlign(HDC hdc, UINT align)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (!dc)
        return UINT(GDI_ERROR);
    return std::exchange(dc->state.textAlign, align);
}

UINT GetTextAlign(HDC hdc)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    return dc ? dc->state.textAlign : UINT(GDI_ERROR);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length)
{
    // Must be refused before the cast, which would turn a negative length into a huge one.
    if (length < 0)
        return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, UINT(length), nullptr);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const int* dx)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    // Null text is accepted with length 0, which still allows a call that only fills the opaque
    // rectangle.
    if (!dc || (length > 0 && !text) || length > INT32_MAX)
        return FALSE;
    const DeviceFont font = deviceFont(*dc);
    if (!font.instance)
        return FALSE;
    const TextScale scale(dc->state);
    // Logical advances become device ones through their running sums, so
    // that rounding does not add up along the line.
    std::vector<int> deviceDx;
    if (dx) {
        deviceDx.resize(length);
        int64_t sum = 0;
        int previous = 0;
        // At 1.4 pixels a unit with rounding to nearest, advances of 1, 1, 1 have the sums 1, 3, 4
        // and give steps of 1, 2, 1; rounded singly they would end at 3.
        for (UINT i = 0; i < length; ++i) {
            sum += dx[i];
            const int at = scale.toDeviceX(sum);
            deviceDx[i] = at - previous;
            previous = at;
        }
    }
    GlyphRun run;
    layoutText(*font.instance, text, length, run, dx ? deviceDx.data() : nullptr);

    const plat::FontMetrics& m = font.instance->metrics();
    const POINT p = toDevice(dc->state, x, y);
    LineDraw line;
    line.run = &run;
    const UINT align = dc->state.textAlign;
    line.x = p.x;
    // TA_CENTER contains the bit of TA_RIGHT, so the whole mask is compared, and before the
    // right-aligned case.
    if ((align & TA_CENTER) == TA_CENTER)
        line.x = p.x - run.advance / 2;
    else if (align & TA_RIGHT)
        line.x = p.x - run.advance;
    // TA_BASELINE is also several bits, hence the full comparison. Otherwise y is the top of the
    // cell and the baseline lies one ascent lower.
    line.baseline = (align & TA_BASELINE) == TA_BASELINE ? p.y : p.y + m.ascent;
    line.options = options;
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
        line.hasRect = true;
        line.rect = rectToDevice(dc->state, *rect);
    }
    return drawLine(*dc, font, line) ? TRUE : FALSE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size)
{
    return GetTextExtentExPointA(hdc, text, length, 0, nullptr, nullptr, size);
}

BOOL GetTextExtentExPointA(HDC hdc, LPCSTR text, int length, int maxExtent, int* fit, int* dx, SIZE* size)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    // size is required, while fit and dx may each be null.
    if (!dc || length < 0 || (length > 0 && !text) || !size)
        return FALSE;
    const DeviceFont font = deviceFont(*dc);
    if (!font.instance)
        return FALSE;
    const TextScale scale(dc->state);
    GlyphRun run;
    layoutText(*font.instance, text, std::size_t(length), run);
    if (fit || dx) {
        std::vector<int> extents;
        logicalExtents(run, std::size_t(length), scale, extents);
        // The caller's array needs room for length entries, one for each byte.
        if (dx)
            std::copy(extents.begin(), extents.end(), dx);
        // Counts bytes, but only of whole characters: with extents {8, 8, 15} a limit of 10 gives
        // 2 and a limit of 7 gives 0. The limit affects nothing else; dx and size cover the full
        // text.
        if (fit) {
            *fit = 0;
            for (const plat::TextChar& c : run.chars) {
                if (extents[c.byteStart] > maxExtent)
                    break;
                *fit = int(c.byteStart + c.byteLength);
            }
        }
    }
    size->cx = scale.toLogicalX(run.advance);
    size->cy = logicalHeight(font.instance->metrics(), scale);
    return TRUE;
}

int DrawTextA(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    // -1 asks for the length of a zero-terminated text; other negative values are refused. Text
    // may be null only with length 0.
    if (!dc || !rect || (length != 0 && !text) || length < -1)
        return 0;
    if (length == -1)
        length = int(std::strlen(text));
    const DeviceFont font = deviceFont(*dc);
    if (!font.instance)
        return 0;
    const TextScale scale(dc->state);
    DrawTextMeasure measure;
    measure.lineHeight = logicalHeight(font.instance->metrics(), scale);
    // Lays out in device pixels and reports logical extents, so line breaks follow the glyphs that
    // are drawn later. It captures locals by reference and must not outlive this call.
    measure.extents = [&](const char* t, std::size_t n, std::vector<int>& out) {
        GlyphRun run;
        layoutText(*font.instance, t, n, run);
        logicalExtents(run, n, scale, out);
    };
    DrawTextLayout layout;
    const TextBox box{rect->left, rect->top, rect->right, rect->bottom};
    layoutDrawText(measure, text, std::size_t(length), box, format, layout);
    // Measuring returns before anything is drawn and changes only the right and bottom of the
    // caller's rectangle.
    if (format & DT_CALCRECT) {
        rect->right = layout.rect.right;
        rect->bottom = layout.rect.bottom;
        return layout.result;
    }
    const RECT clip = rectToDevice(dc->state, *rect);
    for (const DrawTextLine& l : layout.lines) {
        // An empty line has nothing to draw, but its height is already part of the result and of
        // the positions below it.
        if (l.text.empty())
            continue;
        GlyphRun run;
        layoutText(*font.instance, l.text.data(), l.text.size(), run);
        const POINT p = toDevice(dc->state, l.x, l.y);
        LineDraw line;
        line.run = &run;
        line.x = p.x;
        // The layout gives the top of the line; the ascent is added after the conversion because
        // it is in device pixels.
        line.baseline = p.y + font.instance->metrics().ascent;
        line.options = ETO_CLIPPED;
        line.hasRect = true;
        line.rect = clip;
        line.underlined = &l.underlined;
        // Lines drawn before a failure stay on the surface.
        if (!drawLine(*dc, font, line))
            return 0;
    }
    return layout.result;
}
