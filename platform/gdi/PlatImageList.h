#pragma once
// Image lists: rows of equally sized pictures with masks, drawn plainly,
// transparently or blended with the highlight colour. Our own declarations
// with the meanings the common controls define; only what our code uses.
// A list is an object of the drawing layer's table.

#include <cstdint>

#include "PlatCursor.h"
#include "PlatGdiTypes.h"

using HIMAGELIST = uint32_t;

// ImageList_Create.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

// ImageList_Draw.
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_FOCUS = ILD_BLEND25;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
// Every cx-wide piece of the bitmap becomes an image; a mask bitmap (white:
// transparent) is used by lists with ILC_MASK. The index of the first image
// added, -1 on failure.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same with the pixels of colour maskColour as the mask (and black in the image).
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour);
// Puts the icon (stretched to the list's size) at index, or appends it for
// -1; the index, -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
int ImageList_GetImageCount(HIMAGELIST list);
// The image at (x, y). A list with masks draws its masked pixels not at all
// with ILD_NORMAL and ILD_TRANSPARENT alike; ILD_BLEND25 mixes every other
// pixel 3 : 1 with the highlight colour (rounded to nearest).
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);
// FALSE for a shared list (plat::shareImageList) and for no list.
BOOL ImageList_Destroy(HIMAGELIST list);

namespace plat {

// Marks a list that several owners use (the system's lists): none of them
// destroys it, so it lives as long as the program.
bool shareImageList(HIMAGELIST list);

}  // namespace plat
