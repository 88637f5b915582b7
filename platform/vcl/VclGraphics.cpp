/*
 * Keeps GDI handles in step with font, brush and pen settings, and routes canvas drawing through a
 * DC prepared just beforehand. A setter that really changes something ends in Changed, which
 * notifies the owning canvas so that it deselects, then frees the handle. Drawing methods get
 * their DC from requiredState, which fetches or creates it, selects the objects the call asks for
 * and throws if there is no DC. The order of deselecting before deleting matters throughout,
 * because GDI does not free an object still selected in a DC. Graphics draw themselves through the
 * canvas and load or save through a memory stream.
 */
#include "VclGraphics.h"

#include <cstring>

// The sign bit marks a system colour, so clWindowText (0x80000008) asks for table entry 8. Special
// values such as clDefault (0x20000000) get no treatment of their own: the mask turns that one
// into 0, black.
COLORREF ColorToRGB(TColor color)
{
    if (color < 0)
        return GetSysColor(int(uint32_t(color) & 0xFF));
    return COLORREF(color) & 0xFFFFFF;
}

// --- graphics objects --------------------------------------------------------
TGraphicsObject::~TGraphicsObject()
{
    // OnChange does not run here, so whoever has the object selected in a DC must take it out
    // before deleting it.
    if (m_handle)
        DeleteObject(m_handle);
}

void TGraphicsObject::Changed()
{
    // The canvas that uses this object takes it out of its DC here, so the
    // old GDI object is free to go.
    if (OnChange)
        OnChange(this);
    if (m_handle) {
        DeleteObject(m_handle);
        m_handle = 0;
    }
}

HGDIOBJ TGraphicsObject::handle()
{
    // A failed creation leaves 0 in the field, so the next call tries again.
    if (!m_handle)
        m_handle = createHandle();
    return m_handle;
}

TFont::TFont()
    : m_name("MS Sans Serif"), m_height(-11), m_color(clWindowText), m_charset(DEFAULT_CHARSET), m_pitch(fpDefault)
{
}

void TFont::SetName(const AnsiString& name)
{
    // An empty name is ignored and the current face stays.
    if (name.IsEmpty() || name == m_name)
        return;
    m_name = name;
    Changed();
}

int TFont::GetSize() const
{
    // The negation mirrors SetSize: a height of -11 gives -11 * 72 / 96 = -8.25, rounded to -8, so
    // size 8. Rounding means that not every height survives a trip through the size.
    return -MulDiv(m_height, 72, GetPixelsPerInch());
}

void TFont::SetSize(int size)
{
    SetHeight(-MulDiv(size, GetPixelsPerInch(), 72));
}

void TFont::SetHeight(int height)
{
    if (height == m_height)
        return;
    m_height = height;
    Changed();
}

void TFont::SetStyle(TFontStyles style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

void TFont::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    Changed();
}

void TFont::SetCharset(TFontCharset charset)
{
    if (charset == m_charset)
        return;
    m_charset = charset;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch == m_pitch)
        return;
    m_pitch = pitch;
    Changed();
}

void TFont::Assign(TPersistent* source)
{
    // Fields are copied directly so that Changed runs once, not once per setter. The handle and
    // OnChange are not copied: each object keeps its own GDI object and its own listener.
    if (auto* font = dynamic_cast<TFont*>(source)) {
        m_name = font->m_name;
        m_height = font->m_height;
        m_style = font->m_style;
        m_color = font->m_color;
        m_charset = font->m_charset;
        m_pitch = font->m_pitch;
        Changed();
        return;
    }
    inherited::Assign(source);
}

HGDIOBJ TFont::createHandle()
{
    // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so a longer
    // face name is cut and still ends in a null. The colour is no part of a GDI font;
    // requiredState sets it on the DC.
    LOGFONTA lf{};
    lf.lfHeight = m_height;
    lf.lfWeight = m_style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = m_style.Contains(fsItalic);
    lf.lfUnderline = m_style.Contains(fsUnderline);
    lf.lfStrikeOut = m_style.Contains(fsStrikeOut);
    lf.lfCharSet = m_charset;
    lf.lfPitchAndFamily = m_pitch == fpFixed ? FIXED_PITCH : m_pitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    std::strncpy(lf.lfFaceName, m_name.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

void TBrush::SetColor(TColor color)
{
    // The same colour is a no-op only for a solid brush; on a clear one it must still switch the
    // style. For a clear brush with a given colour, set the colour first and bsClear after it.
    if (color == m_color && m_style == bsSolid)
        return;
    m_color = color;
    // A colour makes a clear brush solid again.
    m_style = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

void TBrush::Assign(TPersistent* source)
{
    if (auto* brush = dynamic_cast<TBrush*>(source)) {
        m_color = brush->m_color;
        m_style = brush->m_style;
        Changed();
        return;
    }
    inherited::Assign(source);
}

HGDIOBJ TBrush::createHandle()
{
    // The null brush leaves the inside of shapes unpainted.
    if (m_style == bsClear)
        return GetStockObject(NULL_BRUSH);
    return CreateSolidBrush(ColorToRGB(m_color));
}

void TPen::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    Changed();
}

void TPen::SetStyle(TPenStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

void TPen::SetWidth(int width)
{
    // Widths below 1 are ignored and the old width stays.
    if (width < 1 || width == m_width)
        return;
    m_width = width;
    Changed();
}

// The mode is not stored in the GDI pen; requiredState passes it to SetROP2 at the next call that
// needs the pen.
void TPen::SetMode(TPenMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Changed();
}

void TPen::Assign(TPersistent* source)
{
    if (auto* pen = dynamic_cast<TPen*>(source)) {
        m_color = pen->m_color;
        m_style = pen->m_style;
        m_mode = pen->m_mode;
        m_width = pen->m_width;
        Changed();
        return;
    }
    inherited::Assign(source);
}

HGDIOBJ TPen::createHandle()
{
    const int style = m_style == psClear ? PS_NULL : m_style == psDot ? PS_DOT : PS_SOLID;
    return CreatePen(style, m_width, ColorToRGB(m_color));
}

// --- canvas ------------------------------------------------------------------
TCanvas::TCanvas() : m_font(new TFont), m_brush(new TBrush), m_pen(new TPen)
{
    // All three objects report to the same handler. Replacing one of these OnChange handlers would
    // stop the canvas from deselecting before the old GDI object is deleted.
    const TNotifyEvent changed(this, &TCanvas::objectChanged);
    m_font->OnChange = changed;
    m_brush->OnChange = changed;
    m_pen->OnChange = changed;
}

TCanvas::~TCanvas()
{
    // Must come before the deletes, since the objects' destructors do not notify the canvas. The
    // DC itself is left alone.
    deselect();
    delete m_font;
    delete m_brush;
    delete m_pen;
}

HDC TCanvas::GetHandle()
{
    // CreateHandle returns nothing and m_dc is private, so a subclass hands over its new DC
    // through SetHandle. The base version does nothing, and the result is then 0.
    if (!m_dc)
        CreateHandle();
    return m_dc;
}

void TCanvas::SetHandle(HDC dc)
{
    if (dc == m_dc)
        return;
    // Works on the old DC, so it has to run before m_dc is overwritten.
    deselect();
    m_dc = dc;
}

void TCanvas::deselect()
{
    if (!m_dc)
        return;
    // Stock objects take the places of ours, so the canvas need not remember what was selected
    // before. Colours and modes set on the DC stay until requiredState sets them again.
    SelectObject(m_dc, GetStockObject(BLACK_PEN));
    SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
    SelectObject(m_dc, GetStockObject(SYSTEM_FONT));
}

void TCanvas::objectChanged(TObject*)
{
    // The sender does not matter: all three objects leave the DC, and later calls select again
    // what they need.
    deselect();
}

// The needs are a bit mask of Need values; 0 only demands a DC. Settings are applied afresh on
// each call, so changes made directly on the DC to a requested object or its colours do not last.
HDC TCanvas::requiredState(int needs)
{
    const HDC dc = GetHandle();
    if (!dc)
        throw EInvalidOperation("Leinwand erlaubt kein Zeichnen");
    if (needs & NeedPen) {
        SelectObject(dc, m_pen->GetHandle());
        const TPenMode mode = m_pen->GetMode();
        SetROP2(dc, mode == pmXor ? R2_XORPEN : mode == pmNotXor ? R2_NOTXORPEN : R2_COPYPEN);
    }
    if (needs & NeedBrush) {
        SelectObject(dc, m_brush->GetHandle());
        // Background colour and mode also affect text and the gaps of dotted lines, which is why
        // LineTo and Polyline ask for the brush although they fill nothing.
        SetBkColor(dc, ColorToRGB(m_brush->GetColor()));
        SetBkMode(dc, m_brush->GetStyle() == bsClear ? TRANSPARENT : OPAQUE);
    }
    if (needs & NeedFont) {
        SelectObject(dc, m_font->GetHandle());
        SetTextColor(dc, ColorToRGB(m_font->GetColor()));
    }
    return dc;
}

TPoint TCanvas::GetPenPos()
{
    POINT p{0, 0};
    const HDC dc = requiredState(0);
    // MoveToEx reports the old position only while moving, so the first call goes to (0, 0) to
    // read it and the second puts it back.
    MoveToEx(dc, 0, 0, &p);
    MoveToEx(dc, p.x, p.y, nullptr);
    return TPoint(p.x, p.y);
}

TColor TCanvas::GetPixel(int x, int y)
{
    return TColor(::GetPixel(requiredState(0), x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    ::SetPixel(requiredState(NeedPen), x, y, ColorToRGB(color));
}

void TCanvas::MoveTo(int x, int y)
{
    MoveToEx(requiredState(0), x, y, nullptr);
}

void TCanvas::LineTo(int x, int y)
{
    ::LineTo(requiredState(NeedPen | NeedBrush), x, y);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    ::Rectangle(requiredState(NeedPen | NeedBrush), left, top, right, bottom);
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int width, int height)
{
    ::RoundRect(requiredState(NeedPen | NeedBrush), left, top, right, bottom, width, height);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
    ::Ellipse(requiredState(NeedPen | NeedBrush), left, top, right, bottom);
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ::Arc(requiredState(NeedPen), x1, y1, x2, y2, x3, y3, x4, y4);
}

// TPoint adds no data to POINT, so the array can go to GDI as it is.
void TCanvas::Polygon(const TPoint* points, int count)
{
    ::Polygon(requiredState(NeedPen | NeedBrush), points, count);
}

void TCanvas::Polyline(const TPoint* points, int count)
{
    ::Polyline(requiredState(NeedPen | NeedBrush), points, count);
}

void TCanvas::FillRect(const TRect& r)
{
    // The brush is passed to GDI explicitly below; this call makes sure that there is a DC and
    // sets the background state.
    const HDC dc = requiredState(NeedBrush);
    const RECT rect = r.rect();
    ::FillRect(dc, &rect, m_brush->GetHandle());
}

void TCanvas::FrameRect(const TRect& r)
{
    const HDC dc = requiredState(NeedBrush);
    const RECT rect = r.rect();
    ::FrameRect(dc, &rect, m_brush->GetHandle());
}

void TCanvas::DrawFocusRect(const TRect& r)
{
    const HDC dc = requiredState(NeedBrush);
    const RECT rect = r.rect();
    ::DrawFocusRect(dc, &rect);
}

void TCanvas::TextOut(int x, int y, const AnsiString& text)
{
    const HDC dc = requiredState(NeedFont | NeedBrush);
    ExtTextOutA(dc, x, y, 0, nullptr, text.c_str(), UINT(text.Length()), nullptr);
    SIZE size{0, 0};
    // Measured while the font is still selected. Text 40 pixels wide written at x = 10 leaves the
    // pen at x = 50 with y unchanged, so a caller can continue from GetPenPos.
    GetTextExtentPoint32A(dc, text.c_str(), text.Length(), &size);
    MoveToEx(dc, x + size.cx, y, nullptr);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const AnsiString& text)
{
    const HDC dc = requiredState(NeedFont | NeedBrush);
    UINT options = ETO_CLIPPED;
    // With a solid brush the whole of r is filled, not just the area behind the characters. Unlike
    // TextOut, this method does not move the pen.
    if (m_brush->GetStyle() != bsClear)
        options |= ETO_OPAQUE;
    const RECT rect = r.rect();
    ExtTextOutA(dc, x, y, options, &rect, text.c_str(), UINT(text.Length()), nullptr);
}

TSize TCanvas::TextExtent(const AnsiString& text)
{
    const HDC dc = requiredState(NeedFont);
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), text.Length(), &size);
    return TSize(size.cx, size.cy);
}

void TCanvas::Draw(int x, int y, TGraphic* graphic)
{
    // Checked before the DC, so a null or empty graphic is a no-op even on a canvas that cannot
    // draw.
    if (!graphic || graphic->GetEmpty())
        return;
    // Creates the DC or throws before the graphic's own Draw starts. A 16 by 16 graphic at (10,
    // 20) then gets the rectangle (10, 20, 26, 36).
    requiredState(0);
    graphic->Draw(this, TRect(x, y, x + graphic->GetWidth(), y + graphic->GetHeight()));
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic)
{
    if (!graphic || graphic->GetEmpty())
        return;
    requiredState(0);
    graphic->Draw(this, r);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect)
{
    // The brush is selected because a copy mode may combine it with the pixels. Both DCs are
    // obtained before the copy, so a missing one throws with nothing drawn; source must not be
    // null.
    const HDC dc = requiredState(NeedBrush);
    const HDC from = source->requiredState(0);
    StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), from, sourceRect.Left, sourceRect.Top,
               sourceRect.Width(), sourceRect.Height(), m_copyMode);
}

TRect TCanvas::GetClipRect()
{
    RECT box{0, 0, 0, 0};
    GetClipBox(requiredState(0), &box);
    return TRect(box);
}

void TCanvas::Lock()
{
    // The count changes only while the mutex is held: raised after locking, lowered before
    // unlocking. Drawing methods do not lock by themselves, so threads sharing a canvas must
    // bracket their calls.
    m_lock.lock();
    ++m_lockCount;
}

void TCanvas::Unlock()
{
    --m_lockCount;
    m_lock.unlock();
}

bool TCanvas::TryLock()
{
    // On failure the count is untouched and no Unlock may follow; each success needs one.
    if (!m_lock.try_lock())
        return false;
    ++m_lockCount;
    return true;
}

// --- graphic -----------------------------------------------------------------
void TGraphic::SetTransparent(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    Changed();
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TGraphic::LoadFromFile(const AnsiString& fileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const AnsiString& fileName)
{
    TMemoryStream stream;
    // The graphic is written to memory first, so an exception from SaveToStream comes before the
    // file is touched.
    SaveToStream(&stream);
    stream.SaveToFile(fileName);
}
