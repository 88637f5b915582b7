#pragma once
// Cursors and icons: objects of the drawing layer's table (HCURSOR and
// HICON are one kind), the fourteen standard cursor shapes built in, cursor
// resources of a module (a 32-bit picture with its hot spot), the shown
// cursor and drawing icons through their mask and colour bitmaps. Our own
// declarations with the meanings the windowing interface defines; only what
// our code uses.
//
// The shown cursor is the one state of plat::setCursor (PlatSystem.h): it
// is what a display backend shows and is never drawn into window surfaces.

#include <cstdint>

#include "PlatGdiTypes.h"
#include "PlatResource.h"

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;   // set bits keep the target; twice the height when there is no colour bitmap
    HBITMAP hbmColor;  // 0 for a monochrome cursor
};

// A resource named by number instead of text.
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(uintptr_t(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

// The standard cursors, loaded with instance 0. Macros, not constants: a
// constant of this type is initialised at start-up, in no fixed order with the
// tables of other files that copy it (which then hold null).
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)

// DrawIconEx.
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

// Instance 0 with a standard id: that standard cursor (a fixed handle).
// Otherwise the module's cursor resource of that name; loading it again gives
// the same handle, and it lives as long as the program. 0 when there is none.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Shows cursor (0: none) and answers the one shown before; 0 and no change
// for a handle that is no cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// A new icon or cursor from copies of the bitmaps: a colour bitmap with a
// mask of the same size, or a mask of twice the colour's height (AND rows,
// then XOR rows) without colour. 0 for missing or mismatched bitmaps.
HICON CreateIconIndirect(const ICONINFO* info);
// New copies of the bitmaps, which the caller deletes.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// Draws the icon's mask with SRCAND and its colour with SRCINVERT at (x, y)
// (not moved by the hot spot); cx, cy 0 take the icon's own size.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree, UINT flags);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
// The standard and loaded cursors stay (TRUE); FALSE for no icon.
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
