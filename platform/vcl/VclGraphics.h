#pragma once
// Graphics of the class library over our GDI: colours, fonts, brushes, pens,
// canvases, graphics, bitmaps and pictures.
//
// TColor is 0x00BBGGRR like a COLORREF, or a system colour: 0x80000000 plus
// the index of the desktop's system colour table (a negative value), which
// ColorToRGB resolves. A canvas selects its font, pen and brush into its DC
// before each drawing call; a change of one of them drops the GDI object,
// and the next drawing call makes a new one.
//
// TBitmap is always a DIB section whose rows lie bottom-up in memory:
// GetScanLine(0) is the top row and the highest address.

#include <cstdint>
#include <mutex>
#include <vector>

#include "PlatFont.h"
#include "PlatGdi.h"
#include "PlatText.h"
#include "VclStream.h"

// --- geometry ----------------------------------------------------------------
struct TPoint : POINT {
    TPoint() : POINT{0, 0} {}
    TPoint(int x_, int y_) : POINT{x_, y_} {}
};

struct TSize : SIZE {
    TSize() : SIZE{0, 0} {}
    TSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
};

// Right and bottom are outside the rectangle.
struct TRect {
    LONG Left = 0, Top = 0, Right = 0, Bottom = 0;

    TRect() = default;
    TRect(int left, int top, int right, int bottom) : Left(left), Top(top), Right(right), Bottom(bottom) {}
    TRect(const TPoint& topLeft, const TPoint& bottomRight)
        : Left(topLeft.x), Top(topLeft.y), Right(bottomRight.x), Bottom(bottomRight.y)
    {
    }
    TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    RECT rect() const { return RECT{Left, Top, Right, Bottom}; }
    bool operator==(const TRect& o) const
    {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect(left, top, right, bottom); }
inline TPoint Point(int x, int y) { return TPoint(x, y); }

// --- colours -----------------------------------------------------------------
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor systemColor(int index) { return TColor(0x80000000u | uint32_t(index)); }
constexpr TColor clScrollBar = systemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = systemColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = systemColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = systemColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = systemColor(COLOR_MENU);
constexpr TColor clWindow = systemColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = systemColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = systemColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = systemColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = systemColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = systemColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = systemColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = systemColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = systemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = systemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = systemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = systemColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = systemColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = systemColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = systemColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = systemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = systemColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = systemColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = systemColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = systemColor(COLOR_INFOBK);
constexpr TColor clHotLight = systemColor(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = systemColor(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = systemColor(COLOR_GRADIENTINACTIVECAPTION);

// The RGB value of a colour: system colours from the system colour table,
// others as they are (the low 24 bits).
COLORREF ColorToRGB(TColor color);

// --- fonts, brushes, pens ----------------------------------------------------
class TGraphicsObject : public TPersistent {
    VCL_CLASS(TGraphicsObject, TPersistent)

public:
    ~TGraphicsObject() override;
    // Runs on every change, before the GDI object of the old state is freed.
    TNotifyEvent OnChange;

protected:
    void Changed();
    // The GDI object of the current state, made on first use.
    HGDIOBJ handle();
    virtual HGDIOBJ createHandle() = 0;

private:
    HGDIOBJ m_handle = 0;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle, fsBold, fsStrikeOut>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = BYTE;

// Size is in points at the screen's 96 pixels per inch, Height in pixels:
// Height = -MulDiv(Size, 96, 72), so Size 8 is Height -11.
class TFont : public TGraphicsObject {
    VCL_CLASS(TFont, TGraphicsObject)

public:
    TFont();

    HFONT GetHandle() { return handle(); }
    const AnsiString& GetName() const { return m_name; }
    void SetName(const AnsiString& name);
    int GetSize() const;
    void SetSize(int size);
    int GetHeight() const { return m_height; }
    void SetHeight(int height);
    TFontStyles GetStyle() const { return m_style; }
    void SetStyle(TFontStyles style);
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    TFontCharset GetCharset() const { return m_charset; }
    void SetCharset(TFontCharset charset);
    TFontPitch GetPitch() const { return m_pitch; }
    void SetPitch(TFontPitch pitch);
    int GetPixelsPerInch() const { return 96; }

    void Assign(TPersistent* source) override;

protected:
    HGDIOBJ createHandle() override;

private:
    AnsiString m_name;
    int m_height;
    TFontStyles m_style;
    TColor m_color;
    TFontCharset m_charset;
    TFontPitch m_pitch;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TGraphicsObject {
    VCL_CLASS(TBrush, TGraphicsObject)

public:
    TBrush() = default;
    HBRUSH GetHandle() { return handle(); }
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    TBrushStyle GetStyle() const { return m_style; }
    void SetStyle(TBrushStyle style);
    void Assign(TPersistent* source) override;

protected:
    HGDIOBJ createHandle() override;

private:
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
};

enum TPenStyle { psSolid, psDot, psClear };
enum TPenMode { pmCopy, pmNotXor, pmXor };

class TPen : public TGraphicsObject {
    VCL_CLASS(TPen, TGraphicsObject)

public:
    TPen() = default;
    HPEN GetHandle() { return handle(); }
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    TPenStyle GetStyle() const { return m_style; }
    void SetStyle(TPenStyle style);
    int GetWidth() const { return m_width; }
    void SetWidth(int width);
    TPenMode GetMode() const { return m_mode; }
    // The mixing mode of lines and shape outlines (SetROP2).
    void SetMode(TPenMode mode);
    void Assign(TPersistent* source) override;

protected:
    HGDIOBJ createHandle() override;

private:
    TColor m_color = clBlack;
    TPenStyle m_style = psSolid;
    TPenMode m_mode = pmCopy;
    int m_width = 1;
};

// --- canvases ----------------------------------------------------------------
using TCopyMode = DWORD;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmDstInvert = DSTINVERT;

class TGraphic;

// A canvas draws into a DC it does not own (SetHandle) or, in subclasses, one
// it makes on demand. Drawing without a DC raises EInvalidOperation.
class TCanvas : public TPersistent {
    VCL_CLASS(TCanvas, TPersistent)

public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    HDC GetHandle();
    // Puts the canvas on another DC (0: none); the font, pen and brush leave
    // the old one.
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return m_dc != 0; }

    TFont* GetFont() const { return m_font; }
    TBrush* GetBrush() const { return m_brush; }
    TPen* GetPen() const { return m_pen; }
    // Copies of the given object's state.
    void SetFont(TFont* font) { m_font->Assign(font); }
    void SetBrush(TBrush* brush) { m_brush->Assign(brush); }
    void SetPen(TPen* pen) { m_pen->Assign(pen); }
    TCopyMode GetCopyMode() const { return m_copyMode; }
    void SetCopyMode(TCopyMode mode) { m_copyMode = mode; }
    TPoint GetPenPos();
    void SetPenPos(const TPoint& p) { MoveTo(p.x, p.y); }

    // Pixels[x][y].
    TColor GetPixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int left, int top, int right, int bottom, int width, int height);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    // The ellipse's outline counterclockwise from the ray through (x3, y3) to
    // the ray through (x4, y4), in the pen.
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // count points (not the index of the last one).
    void Polygon(const TPoint* points, int count);
    void Polyline(const TPoint* points, int count);
    // With the brush; FrameRect draws the one-pixel edge in the brush colour.
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void DrawFocusRect(const TRect& r);

    // Text in the font's colour over the brush (none with bsClear); TextOut
    // leaves the pen position after the text.
    void TextOut(int x, int y, const AnsiString& text);
    // The same clipped to r.
    void TextRect(const TRect& r, int x, int y, const AnsiString& text);
    TSize TextExtent(const AnsiString& text);
    int TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
    int TextHeight(const AnsiString& text) { return TextExtent(text).cy; }

    // A graphic draws itself (its virtual Draw) at its own size or stretched.
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& r, TGraphic* graphic);
    // Stretches source's rectangle into dest with CopyMode.
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
    // The DC's clip box.
    TRect GetClipRect();

    // Holds the canvas for one thread at a time (recursive).
    void Lock();
    void Unlock();
    bool TryLock();
    int GetLockCount() const { return m_lockCount; }

protected:
    // Subclasses make their DC here when GetHandle finds none.
    virtual void CreateHandle() {}

private:
    enum Need { NeedPen = 1, NeedBrush = 2, NeedFont = 4 };
    HDC requiredState(int needs);
    void deselect();
    void objectChanged(TObject* sender);

    HDC m_dc = 0;
    TFont* m_font;
    TBrush* m_brush;
    TPen* m_pen;
    TCopyMode m_copyMode = cmSrcCopy;
    std::recursive_mutex m_lock;
    int m_lockCount = 0;
};

// --- graphics ----------------------------------------------------------------
using THandle = uint32_t;

class TGraphic : public TPersistent {
    VCL_CLASS(TGraphic, TPersistent)

public:
    virtual bool GetEmpty() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetWidth() const = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetPalette(HPALETTE palette) = 0;
    virtual void SetWidth(int width) = 0;
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;
    virtual void LoadFromClipboardFormat(WORD format, THandle data, HPALETTE palette) = 0;
    virtual void SaveToClipboardFormat(WORD& format, THandle& data, HPALETTE& palette) = 0;

    virtual HPALETTE GetPalette() const { return 0; }
    virtual bool GetTransparent() const { return m_transparent; }
    virtual void SetTransparent(bool transparent);
    // A new graphic of the same class and content, for TPicture; null when
    // the class cannot copy itself.
    virtual TGraphic* NewCopy() const { return nullptr; }

    void LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName);

    TNotifyEvent OnChange;

protected:
    friend class TCanvas;
    // Draws the whole graphic into r of the canvas.
    virtual void Draw(TCanvas* canvas, const TRect& r) = 0;
    void Changed();

private:
    bool m_transparent = false;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmapCanvas;

// A DIB section. A new bitmap is empty, pfDevice (32 bits a pixel, like the
// screen). Changing PixelFormat converts the pixels (to the nearest colour of
// the new colour table for 1, 4 and 8 bits); changing the size keeps the
// top-left part and zero-fills the rest.
class TBitmap : public TGraphic {
    VCL_CLASS(TBitmap, TGraphic)

public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    bool GetEmpty() const override { return m_width == 0 || m_height == 0; }
    int GetHeight() const override { return m_height; }
    int GetWidth() const override { return m_width; }
    void SetHeight(int height) override { SetSize(m_width, height); }
    // Palettes are identity on our 32-bit surfaces.
    void SetPalette(HPALETTE palette) override;
    void SetWidth(int width) override { SetSize(width, m_height); }
    void SetSize(int width, int height);
    // A BMP file (1, 4, 8, 16, 24 or 32 bits, RLE4 and RLE8 included);
    // EInvalidGraphic for anything else, and the bitmap stays as it was.
    void LoadFromStream(TStream* stream) override;
    // A BMP file with a 40-byte header, rows bottom-up.
    void SaveToStream(TStream* stream) override;
    // Not offered: raise EInvalidGraphic.
    void LoadFromClipboardFormat(WORD format, THandle data, HPALETTE palette) override;
    void SaveToClipboardFormat(WORD& format, THandle& data, HPALETTE& palette) override;
    TGraphic* NewCopy() const override;

    TPixelFormat GetPixelFormat() const { return m_format; }
    void SetPixelFormat(TPixelFormat format);
    // Row y from the top; rows lie bottom-up in memory. Null outside the
    // bitmap.
    void* GetScanLine(int row) const;
    TCanvas* GetCanvas();

    // The DIB section; SetHandle takes a bitmap over (a device bitmap or a
    // section of another format than 24 and 32 bits becomes a 32-bit section);
    // ReleaseHandle gives it away and leaves the bitmap empty.
    HBITMAP GetHandle() const { return m_bitmap; }
    void SetHandle(HBITMAP bitmap);
    HBITMAP ReleaseHandle();

    TColor GetTransparentColor() const;
    // Fixes the colour (TransparentMode becomes tmFixed).
    void SetTransparentColor(TColor color);
    TTransparentMode GetTransparentMode() const { return m_transparentMode; }
    void SetTransparentMode(TTransparentMode mode) { m_transparentMode = mode; }

    // A bitmap resource with the 3-D colour mapping: the greys 128, 192 and
    // 223 become the system's 3-D shadow, face and light colours. Raises
    // EResNotFound when there is none of that name.
    void LoadFromResourceName(HINSTANCE instance, const AnsiString& name);

    void Assign(TPersistent* source) override;

protected:
    void Draw(TCanvas* canvas, const TRect& r) override;

private:
    friend class TBitmapCanvas;
    struct Section;
    void replace(Section& section);
    void freeCanvasDC();
    int stride() const;

    HBITMAP m_bitmap = 0;
    uint8_t* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_topDown = false;
    TPixelFormat m_format = pfDevice;
    std::vector<RGBQUAD> m_colors;  // 1, 4 and 8 bits
    TBitmapCanvas* m_canvas = nullptr;
    TColor m_transparentColor = clDefault;
    TTransparentMode m_transparentMode = tmAuto;
};

VCL_EXCEPTION(EResNotFound, Exception);

// Holds one graphic; Bitmap replaces any other graphic by an empty bitmap.
class TPicture : public TPersistent {
    VCL_CLASS(TPicture, TPersistent)

public:
    TPicture() = default;
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TGraphic* GetGraphic() const { return m_graphic; }
    // Keeps a copy (NewCopy); null empties the picture. EInvalidGraphic for a
    // graphic that cannot be copied.
    void SetGraphic(TGraphic* graphic);
    TBitmap* GetBitmap();
    void SetBitmap(TBitmap* bitmap) { SetGraphic(bitmap); }
    int GetWidth() const { return m_graphic ? m_graphic->GetWidth() : 0; }
    int GetHeight() const { return m_graphic ? m_graphic->GetHeight() : 0; }
    // BMP files.
    void LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName);
    void Assign(TPersistent* source) override;

    TNotifyEvent OnChange;

private:
    void changed(TObject*);
    void take(TGraphic* graphic);

    TGraphic* m_graphic = nullptr;
};
