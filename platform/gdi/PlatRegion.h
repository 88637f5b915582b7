#pragma once
// Regions: sets of pixels, made from rectangles, round rectangles, ellipses
// and polygons and combined exactly. Our own declarations with the meanings
// the drawing interface defines; only what our code uses.
//
// - A rectangle (l, t, r, b) holds [l, r) x [t, b).
// - An ellipse (l, t, r, b): the pixels of [l, r) x [t, b) whose centre
//   (x + 1/2, y + 1/2) lies inside or on the ellipse inscribed in that box.
// - A round rectangle (l, t, r, b, w, h): the box [l, r - 1) x [t, b - 1),
//   one pixel short at right and bottom as the desktop's round rectangles
//   are, less, in each corner square of w/2 x h/2, the pixels whose centre
//   lies outside the quarter of the w x h corner ellipse. So
//   CreateRoundRectRgn(0, 0, w + 1, h + 1, 5, 5) is the w x h window with one
//   pixel cut at each corner.
// - A polygon: the pixels whose centre is inside by the even-odd rule.
// Coordinates are kept within +-2^27.

#include "PlatGdiTypes.h"

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// dst := a op b (b unused for RGN_COPY); the result's kind, ERROR on failure.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
int GetRgnBox(HRGN region, RECT* box);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);

// Clip regions are in device coordinates; a copy of the region is kept, 0
// removes the clip region.
int SelectClipRgn(HDC hdc, HRGN region);
// Logical rectangles.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
// The box of what the DC can reach, in logical coordinates.
int GetClipBox(HDC hdc, RECT* box);
