#pragma once
// Text: decoding, laying out, measuring and drawing strings in a font.
//
// Text is UTF-8; each byte of a sequence that is not UTF-8 is read as a
// CP1252 character (one-byte texts from older records). Lengths, fit counts
// and per-character arrays of the "A" calls count bytes: every byte of a
// multi-byte character carries the extent up to the end of that character.
//
// Drawing: the pen starts at the reference point and moves by each glyph's
// hinted advance, without kerning; a glyph's bitmap goes to (pen + left,
// baseline - top). Coverage a blends the text colour s over the destination d
// per channel as (s*a + d*(255 - a) + 127) div 255, glyph by glyph in string
// order, writing alpha 0.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PlatFont.h"

// Text alignment: horizontal and vertical parts or'ed together.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BASELINE = 24;

constexpr UINT ETO_OPAQUE = 0x0002;   // fill the rectangle with the background colour
constexpr UINT ETO_CLIPPED = 0x0004;  // clip the text to the rectangle

// Sets the reference point's place on the text: left, centre or right of
// the pen travel; top of the cell (the baseline the ascent below it) or the
// baseline. The previous alignment, GDI_ERROR for a bad DC.
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);

// Text in the DC's font and text colour at a logical reference point; with
// the OPAQUE background mode the cells are filled with the background colour
// first; underline and strike-out come from the font. dx (one logical
// advance per byte) replaces the glyph advances.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const int* dx);
// The sum of the advances by the font's height, in logical units.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size);
// With fit: the bytes of the characters that end within maxExtent; with dx:
// the extent to the end of the character of every byte.
BOOL GetTextExtentExPointA(HDC hdc, LPCSTR text, int length, int maxExtent, int* fit, int* dx, SIZE* size);
// length -1: up to the terminator. The height of the text (see
// DrawTextLayout::result); 0 on failure. Draws clipped to the rectangle.
int DrawTextA(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format);

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;  // with DT_SINGLELINE only
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

namespace plat {

// One character of a text and the bytes it came from.
struct TextChar {
    uint32_t codePoint;
    uint32_t byteStart;
    uint32_t byteLength;
};

// The code point of a CP1252 byte; the five bytes the code page leaves free
// stand for the C1 controls of the same value.
uint32_t cp1252ToUnicode(uint8_t byte);

// The characters of a text: UTF-8 sequences as themselves (no overlong forms,
// no surrogates, nothing past U+10FFFF), every other byte as CP1252.
void decodeText(const char* text, std::size_t length, std::vector<TextChar>& out);

// A text laid out in one font instance, in device pixels.
struct GlyphRun {
    std::vector<TextChar> chars;
    std::vector<const Glyph*> glyphs;
    std::vector<int> pen;  // each character's pen position from the start
    int advance = 0;       // the pen travel of the whole text

    // The pen position after character i.
    int end(std::size_t i) const { return i + 1 < pen.size() ? pen[i + 1] : advance; }
};

// Lays a text out. dx, when given, holds one advance per byte and replaces
// the glyph advances: a character moves the pen by the sum over its bytes.
void layoutText(FontInstance& font, const char* text, std::size_t length, GlyphRun& run,
                const int* dx = nullptr);

// Pixels to draw into: 4 bytes a pixel (blue, green, red, alpha) or 1 byte
// (a coverage channel, which takes the colour's blue value).
struct TextSurface {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next
    int bytesPerPixel = 4;
};

struct TextColour {
    uint8_t blue, green, red;
};

// A rectangle, right and bottom exclusive.
struct TextBox {
    int left, top, right, bottom;
};

// Blends the glyphs of a run with its start at x and its baseline at y,
// inside clip (cut to the surface).
void drawGlyphRun(const TextSurface& surface, const TextBox& clip, const GlyphRun& run, int x, int y,
                  TextColour colour);

// Fills a rectangle with the colour (alpha 0), inside clip: underlines,
// strike-outs and opaque text boxes.
void fillTextBox(const TextSurface& surface, const TextBox& clip, const TextBox& box, TextColour colour);

// A coverage image.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // rows top first, packed
};

// A text rasterised into coverage the size of its extent (pen travel by the
// font's height), its top-left at the reference point: coverage 255 drawn
// over 0 by the blend rule, so it is 255 minus the blue byte of the same text
// drawn black on white.
Coverage rasteriseText(FontInstance& font, const char* text, std::size_t length);

// DrawText's lines, laid out in the units of its measure:
// - '&' underlines the character after it, "&&" is one '&' (not with
//   DT_NOPREFIX); a last lone '&' shows nothing;
// - lines end at CR LF, LF or CR, except with DT_SINGLELINE;
// - DT_WORDBREAK breaks them at blanks (the blanks at a break are dropped);
//   a word longer than the line stands alone on its line, and with
//   DT_EDITCONTROL it is broken between characters instead;
// - DT_EDITCONTROL shows no line that the rectangle cuts at the bottom;
// - DT_END_ELLIPSIS cuts a line that is too wide, and with DT_EDITCONTROL the
//   last line shown when text is left over, to the characters that fit
//   before "...";
// - DT_CALCRECT lays the whole text out without cutting: the rectangle ends
//   at the widest line and the last line.
struct DrawTextLine {
    std::string text;
    std::vector<uint32_t> underlined;  // byte offsets of underlined characters in text
    int x = 0, y = 0;                  // the line's top-left
    int width = 0;
};

struct DrawTextLayout {
    std::vector<DrawTextLine> lines;
    TextBox rect{};   // DT_CALCRECT: the rectangle the text needs
    int result = 0;   // DrawText's answer: the height of the text (with
                      // DT_VCENTER, from the top to the bottom of the text)
};

struct DrawTextMeasure {
    // The extent after each byte of a text (every byte of a character holds
    // the extent to the end of that character).
    std::function<void(const char* text, std::size_t length, std::vector<int>& extents)> extents;
    int lineHeight = 0;
};

void layoutDrawText(const DrawTextMeasure& measure, const char* text, std::size_t length, const TextBox& rect,
                    UINT format, DrawTextLayout& layout);

}  // namespace plat
