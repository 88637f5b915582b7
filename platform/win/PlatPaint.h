#pragma once
// Painting: each top-level window owns a 32-bit surface that it and its
// children draw into; update regions, visible regions, window DCs, window
// regions and scrolling. Our own declarations with the meanings the windowing
// interface defines; only what our code uses.
//
// The visible region of a window is its client area, less what lies outside
// its ancestors' client areas, its window region or its ancestors' window
// regions, less its visible children (WS_CLIPCHILDREN) and the visible higher
// siblings of it and its ancestors. Invalidating a window of a parent without
// WS_CLIPCHILDREN invalidates its children there too. What a child uncovers
// when it moves, sizes, hides or changes its z-order is invalidated in its
// parent and in the siblings there; a child whose frame (the window outside
// its client area) is uncovered or moved gets WM_NCPAINT before its next
// WM_PAINT.
// InvalidateRect and InvalidateRgn may be called from any thread: they wake
// the owner's loop, which makes WM_PAINT when nothing is queued, parents
// before children.

#include "PlatGdi.h"
#include "PlatWindow.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;  // true when WM_ERASEBKGND left the erasing to the painter
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// RedrawWindow.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// GetDCEx.
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;

// ScrollWindowEx.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

// rect 0: the whole client area. Client coordinates.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
// The update region's box; true when it is not empty.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// The update region copied into region; its kind.
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// Sends WM_PAINT at once when the update region is not empty.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// A DC over the client area clipped to the visible region (device (0, 0) is
// the client's top left); GetWindowDC over the whole window. ReleaseDC ends it.
HDC GetDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HWND WindowFromDC(HDC hdc);

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
// The kind of the invalidated region, ERROR on failure.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* updateRect, UINT flags);

// The window owns the region from then on (it is deleted with the window or
// the next region); 0 removes it. Window coordinates.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies the window region into region; its kind, ERROR when it has none.
int GetWindowRgn(HWND hwnd, HRGN region);

namespace plat {

// The surface of a window's top-level window (its pixels stay the window
// manager's; drawing goes through DCs), and where the window's client area
// lies on it.
HBITMAP windowSurface(HWND hwnd, POINT* clientOrigin);

// Every window of the calling thread painted afresh, as a newly exposed
// screen is: each visible top-level surface is cleared to black, then every
// visible window, parents first, draws its frame and its whole client area
// (erased). What a window showed before that it does not draw again is gone.
void repaintAllWindows();

}  // namespace plat
