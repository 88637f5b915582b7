#pragma once
// Bitmaps: DIB sections of 1 to 32 bits in either row order, with colour
// tables or bit fields; device bitmaps of 32 bits (and monochrome ones);
// DIB conversions; identity palettes; bitmaps from the module's resources.
// Our own declarations with the meanings the drawing interface defines.
//
// Every surface is 32-bit blue, green, red, alpha in memory of the memory
// service (plat::heapAlloc, plat::virtualAlloc), so a failing allocation
// makes creation answer 0 with nothing left behind. Bit-field channels of n
// bits widen to 8 by repeating their top bits (0x1F becomes 0xFF).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatGdiTypes.h"
#include "PlatResource.h"

// bits receives the section's first stored row; hdc is only checked. A
// 32-bit section's bits are its surface; a narrower one's are read before
// and written after every drawing call on it. 0 for a format not drawn.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// 1 or 32 bits per pixel, one plane; bits (rows top-down, each padded to 16
// bits, as device bitmaps are) may be null.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// Monochrome when hdc draws into a monochrome bitmap, else 32-bit.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// A 32-bit device bitmap of the header's size, with CBM_INIT filled from
// the DIB in bits/info (1, 4, 8, 16, 24, 32 bits).
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// A BITMAP, or a DIBSECTION of a DIB section given room for it, a LOGPEN,
// LOGBRUSH, or the entry count (WORD) of a palette: the bytes written, 0 on
// failure. With buffer null, the bytes it would write.
int GetObjectA(HGDIOBJ object, int size, void* buffer);
DWORD GetObjectType(HGDIOBJ object);
// Deletes a bitmap, brush, pen, region or palette. FALSE for one selected
// into a DC or a handle of no object; TRUE for stock objects, which stay.
BOOL DeleteObject(HGDIOBJ object);
// Rows start .. start + lines - 1 (in the stored order info asks for) as a
// DIB of info's format (1, 16, 24 or 32 bits; 1 bit fills a black and white
// colour table). With bits null only info's header is completed. The rows
// copied, 0 on failure.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// Palettes are identity: every surface is 32-bit.
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC hdc);

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// A bitmap resource of the module, its size or stretched (COLORONCOLOR) to
// width x height when those are not 0. LR_CREATEDIBSECTION makes a 32-bit
// DIB section, else a device bitmap. LR_LOADMAP3DCOLORS replaces the greys
// 128, 192 and 223 with the 3D shadow, face and light colours of the system
// colour table. The handle (HBITMAP), 0 when there is no such bitmap.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

namespace plat {

// A packed DIB as the clipboard, resources and BMP files hold it: header,
// masks and colour table, then the pixels. Checked against the bytes there.
struct PackedDib {
    const BITMAPINFO* info = nullptr;
    const uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;  // rows, positive
    bool topDown = false;
    int bitCount = 0;
};
// False with a one-line reason when the bytes are no DIB this layer draws
// (truncated, sizes out of range, RLE, a bit count other than 1, 4, 8, 16,
// 24, 32).
bool readPackedDib(const void* data, std::size_t size, PackedDib& dib, std::string* reason = nullptr);

// A bitmap as a packed 32-bit bottom-up DIB (the clipboard's CF_DIB); false
// for a handle of no bitmap or when memory runs out.
bool packBitmap(HBITMAP bitmap, std::vector<uint8_t>& packed);
// A 32-bit DIB section holding a packed DIB; 0 when it is none or memory runs
// out.
HBITMAP dibSectionFromPacked(const void* data, std::size_t size);
// A 32-bit DIB section from the bytes of a BMP file: "BM", the 14-byte file
// header, then a packed DIB whose pixels start at the header's offset (0
// counts as right after the colour table). 0 when it is none.
HBITMAP dibSectionFromBmpFile(const void* data, std::size_t size);

}  // namespace plat
