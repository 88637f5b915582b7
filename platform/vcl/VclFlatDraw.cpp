// Edges, arrows, captions and glyphs of the flat controls.

#include "VclFlatDraw_p.h"

#include <algorithm>

#include "VclControl.h"

namespace vcl {

// On return r holds what is left inside the edges, so calls can be chained. The loop also stops
// once r has no width or height, which bounds a width too large for the rectangle. Example: (0, 0,
// 10, 6) with width 2 comes back as (2, 2, 8, 4). The pen keeps its new width, style and last
// colour.
void Frame3D(TCanvas* canvas, TRect& r, TColor topColor, TColor bottomColor, int width)
{
    TPen* pen = canvas->GetPen();
    pen->SetWidth(1);
    pen->SetStyle(psSolid);
    for (int i = 0; i < width && r.Width() > 0 && r.Height() > 0; ++i) {
        pen->SetColor(topColor);
        // LineTo leaves out its end pixel. The top right corner therefore falls to bottomColor,
        // and the last line runs to Left - 1 so that the bottom left pixel is covered too.
        canvas->MoveTo(r.Left, r.Bottom - 1);
        canvas->LineTo(r.Left, r.Top);
        canvas->LineTo(r.Right - 1, r.Top);
        pen->SetColor(bottomColor);
        canvas->LineTo(r.Right - 1, r.Bottom - 1);
        canvas->LineTo(r.Left - 1, r.Bottom - 1);
        r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
}

void RaisedEdge(TCanvas* canvas, TRect& r) { Frame3D(canvas, r, clBtnHighlight, clBtnShadow, 1); }
void SunkenEdge(TCanvas* canvas, TRect& r) { Frame3D(canvas, r, clBtnShadow, clBtnHighlight, 1); }

void DrawArrow(TCanvas* canvas, const TRect& r, ArrowDirection direction, bool enabled)
{
    // Half the base is a quarter of the shorter side, at least 2. A 16 by 16 rectangle at 0, 0
    // gives size 4 and centre 8, 8, so the down arrow is (4, 6), (12, 6), (8, 11).
    const int size = std::max(2, std::min(r.Width(), r.Height()) / 4);
    const int cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2;
    TPoint p[3];
    switch (direction) {
    case arrowUp: p[0] = TPoint(cx - size, cy + size / 2); p[1] = TPoint(cx + size, cy + size / 2); p[2] = TPoint(cx, cy - size / 2 - 1); break;
    case arrowDown: p[0] = TPoint(cx - size, cy - size / 2); p[1] = TPoint(cx + size, cy - size / 2); p[2] = TPoint(cx, cy + size / 2 + 1); break;
    case arrowLeft: p[0] = TPoint(cx + size / 2, cy - size); p[1] = TPoint(cx + size / 2, cy + size); p[2] = TPoint(cx - size / 2 - 1, cy); break;
    case arrowRight: p[0] = TPoint(cx - size / 2, cy - size); p[1] = TPoint(cx - size / 2, cy + size); p[2] = TPoint(cx + size / 2 + 1, cy); break;
    }
    const TColor c = enabled ? clBtnText : clGrayText;
    canvas->GetPen()->SetColor(c);
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(c);
    canvas->Polygon(p, 3);
}

void DrawCaption(TCanvas* canvas, TControl* control, TRect r, const AnsiString& caption, UINT format)
{
    canvas->SetFont(control->GetFont());
    canvas->GetFont()->SetColor(control->GetEnabled() ? control->GetFont()->GetColor() : clGrayText);
    canvas->GetBrush()->SetStyle(bsClear);
    const HDC dc = canvas->GetHandle();
    // The canvas selects its font on drawing calls only: a text extent call
    // makes sure it is in the DC before DrawTextA uses it.
    canvas->TextExtent("");
    // DrawTextA takes its colours from the DC, not from the canvas objects, so mode and text
    // colour are set there directly.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(canvas->GetFont()->GetColor()));
    // A local copy, because DrawTextA wants a RECT it may write to (DT_CALCRECT); the caller gets
    // no measured size back.
    RECT rr = r.rect();
    DrawTextA(dc, caption.c_str(), caption.Length(), &rr, format);
    canvas->GetBrush()->SetStyle(bsSolid);
}

TColor FaceColor(const TControl* control)
{
    if (control->GetParentColor() && control->GetParent())
        return control->GetParent()->GetColor();
    return control->GetColor();
}

bool IsAccel(WPARAM ch, const AnsiString& caption)
{
    const std::string& s = caption.std();
    // The first single '&' decides. In "A && B&x" the doubled one is skipped and x or X matches.
    // Stopping at i + 1 ignores a trailing '&' and copes with an empty caption.
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '&')
            continue;
        if (s[i + 1] == '&') {
            ++i;
            continue;
        }
        // Folds a to z only; other characters must match exactly. The uint8_t cast below keeps
        // bytes above 127 from turning into huge values through sign extension.
        auto up = [](unsigned c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
        return up(unsigned(uint8_t(s[i + 1]))) == up(unsigned(ch));
    }
    return false;
}

void DrawGlyph(TCanvas* canvas, int x, int y, TBitmap* glyph, int count, int index, bool disabled)
{
    if (!glyph || glyph->GetEmpty() || count < 1)
        return;
    const int w = glyph->GetWidth() / count, h = glyph->GetHeight();
    // Worked out before index falls back to the first image, which would hide that the glyph has
    // no image of its own.
    const bool shade = disabled && index >= count;
    if (index >= count)
        index = 0;
    TBitmap* src = glyph;
    TBitmap converted;
    // The pixel reader below expects four bytes a pixel, so other formats are converted in a local
    // copy and the caller's glyph stays as it is.
    if (glyph->GetPixelFormat() != pf32bit && glyph->GetPixelFormat() != pfDevice) {
        converted.Assign(glyph);
        converted.SetPixelFormat(pf32bit);
        src = &converted;
    }
    auto pixel = [src](int px, int py) {
        const auto* row = static_cast<const uint8_t*>(src->GetScanLine(py));
        // Bytes lie as blue, green, red; a COLORREF has red lowest. Bytes 10 20 30 (hex) become
        // 0x00102030.
        return uint32_t(row[px * 4]) << 16 | uint32_t(row[px * 4 + 1]) << 8 | row[px * 4 + 2];
    };
    // Taken from the first image whatever index is, so the images of a glyph share one background
    // colour.
    const uint32_t key = pixel(0, h - 1);
    const HDC dc = canvas->GetHandle();
    const COLORREF shadow = ColorToRGB(clBtnShadow);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const uint32_t c = pixel(index * w + px, py);
            if (c == key)
                continue;
            SetPixel(dc, x + px, y + py, shade ? shadow : COLORREF(c));
        }
}

}  // namespace vcl
