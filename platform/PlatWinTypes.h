#pragma once
// The scalar types of the Windows interfaces that our code is written against
// (COM, OLE data transfer, drag and drop). Our own declarations, with the
// widths the interfaces define; only the names our code uses.

#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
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

// A point in screen coordinates, as drag and drop hands it over.
struct POINTL {
    LONG x;
    LONG y;
};

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
