#pragma once
// Device contexts and drawing: memory DCs over bitmaps, surface DCs over a
// part of another bitmap, mapping modes, SaveDC, pens, brushes, lines,
// shapes, mixing modes, blits and the system colour table. Our own
// declarations with the meanings the drawing interface defines; only what our
// code uses. Safe from any thread (one lock over the whole layer).
//
// Pixels are 32-bit blue, green, red, alpha. Rectangles leave out their right
// and bottom edge, LineTo leaves out its end point. Every drawing writes
// alpha 0; only a SRCCOPY blit carries all four bytes over. Pen widths are
// device pixels whatever the mapping.

#include "PlatBitmap.h"
#include "PlatGdiTypes.h"
#include "PlatRegion.h"

// --- device contexts ---------------------------------------------------------
// A memory DC with the 1 x 1 monochrome stock bitmap selected; hdc is only
// checked (0 or a live DC).
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// The previous object of that kind; 0 for an invalid handle, a bitmap
// selected into another DC or one that is no DC's kind. A region is copied
// into the clip region and the answer is its kind (as SelectClipRgn).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// The level of the saved state (1 for the first), 0 on failure.
int SaveDC(HDC hdc);
// level < 0: that many states back; level > 0: the state SaveDC answered.
BOOL RestoreDC(HDC hdc, int level);
int GetDeviceCaps(HDC hdc, int index);

COLORREF SetBkColor(HDC hdc, COLORREF colour);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF GetTextColor(HDC hdc);
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);

// --- mapping -----------------------------------------------------------------
// device = (logical - window origin) * viewport extent / window extent
//          + viewport origin, rounded to nearest, half away from zero.
// Extents count under MM_ANISOTROPIC only; MM_TEXT maps one to one.
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* old);
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* old);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetWindowExtEx(HDC hdc, SIZE* size);
BOOL GetViewportExtEx(HDC hdc, SIZE* size);
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);

// --- pens, brushes, colours --------------------------------------------------
// Widths from 1 to 4096 device pixels (others are taken to the nearer end).
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
HGDIOBJ GetStockObject(int which);

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;

// The classic colour scheme, one table for the whole desktop; 0 for an index
// outside it.
DWORD GetSysColor(int index);
// A stock brush of that colour (DeleteObject ignores it); 0 outside the table.
HBRUSH GetSysColorBrush(int index);

// --- drawing -----------------------------------------------------------------
// Shapes fill with the brush and outline with the pen through the mixing mode
// of SetROP2; FillRect, FrameRect and the blits ignore it.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// The outline of the ellipse in the box from where the ray from its centre
// through (xStart, yStart) meets it, counterclockwise on the screen to the
// ray through (xEnd, yEnd); the whole ellipse when both rays are the same.
// Drawn with the pen, as a polyline along the ellipse.
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);
// Inverts every other pixel of the rectangle's outline: twice restores.
BOOL DrawFocusRect(HDC hdc, const RECT* rect);
// The colour set, or CLR_INVALID outside the reachable pixels.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
// The region's edge: its pixels within width pixels of the outside
// horizontally or height pixels vertically.
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);

// --- blits -------------------------------------------------------------------
// A blit whose device rectangles differ in size is a stretch with the target
// DC's stretch mode: COLORONCOLOR (and BLACKONWHITE, WHITEONBLACK) takes
// source column ((2d + 1) * w) div (2D) for target column d of D, rows alike;
// HALFTONE takes the exact area-weighted mean. Negative extents fail.
// Monochrome sources draw 0 as the target's text colour and 1 as its
// background colour.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop);
// PATCOPY or DSTINVERT.
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
// The source rectangle of a bottom-up DIB is measured from its first stored
// row, the bottom; the area is drawn upright. The number of rows drawn, 0 on
// failure (GDI_ERROR for a DIB of a format not drawn, RLE among them).
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// Rows startScan .. startScan + lines - 1 of the DIB, in stored order, are in
// bits; the others of the source rectangle are left out.
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int srcX, int srcY,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
BOOL GdiFlush();

namespace plat {

// The desktop's size in pixels: GLIMMERHAUS_SCREEN ("WxH"), else the
// screen the display backend set (plat::screenMetrics, 1280 x 1024 headless).
SIZE screenSize();

// A DC over part of a bitmap's surface, for the window manager: device (0, 0)
// is the surface's pixel `origin` and drawing reaches only `visible` (device
// coordinates, copied; 0 for the whole surface). The bitmap stays its own
// (it is not selected, other DCs may draw into it too). DeleteDC ends it.
HDC createSurfaceDC(HBITMAP surface, POINT origin, HRGN visible);
// Moves a surface DC over its surface and replaces its visible region.
bool setSurfaceDCArea(HDC hdc, POINT origin, HRGN visible);

// What GdiFlush runs besides (the desktop composing what is dirty); 0 for
// nothing. Set once, by the window manager.
void setGdiFlushHandler(void (*handler)());

// Live GDI objects other than the stock ones (for tests that look for leaks).
std::size_t gdiObjectCount();

}  // namespace plat
