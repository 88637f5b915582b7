#pragma once
// The scalar types of the Windows interfaces that our code is written against
// (COM, OLE data transfer, drag and drop, device-independent bitmaps). Our own
// declarations, with the widths the interfaces define; only the names our
// code uses.

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using SHORT = int16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using HRESULT = int32_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Window handles are small integers so that they fit the 32-bit fields of
// shared records; 0 is no window.
using HWND = uint32_t;

// The longest path the fixed-size name fields hold, its NUL included.
constexpr std::size_t MAX_PATH = 260;

// A point in screen coordinates, as drag and drop hands it over.
struct POINTL {
    LONG x;
    LONG y;
};

// A palette entry of a device-independent bitmap, in its byte order.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The header of a device-independent bitmap. Its stored form is 40 bytes,
// little-endian, in this field order; readers take it field by field.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: the rows run top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;  // 0: 2^biBitCount entries for 1 to 8 bits
    DWORD biClrImportant;
};

constexpr DWORD BI_RGB = 0;

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The key flags of mouse messages and drags: buttons and modifiers held.
constexpr DWORD MK_LBUTTON = 0x0001;
constexpr DWORD MK_RBUTTON = 0x0002;
constexpr DWORD MK_SHIFT = 0x0004;
constexpr DWORD MK_CONTROL = 0x0008;
constexpr DWORD MK_MBUTTON = 0x0010;
