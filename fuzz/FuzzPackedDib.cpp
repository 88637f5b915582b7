// The packed-DIB reader over arbitrary bytes (clipboard, resources and BMP
// files hand these over), and the BMP file reader over it: an accepted DIB must have all its pixel bytes
// there, and drawing it 1:1 and stretched both ways, into a DIB section and a
// device bitmap, must stay inside them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PlatGdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The same bytes as a BMP file (the wallpaper reader): its header's
    // pixel offset must stay inside them.
    DeleteObject(plat::dibSectionFromBmpFile(data, size));
    plat::PackedDib dib;
    if (!plat::readPackedDib(data, size, dib))
        return 0;
    const std::size_t stride = std::size_t((int64_t(dib.width) * dib.bitCount + 31) / 32 * 4);
    if (dib.bits < data || std::size_t(dib.bits - data) + stride * std::size_t(dib.height) > size)
        __builtin_trap();
    // Large pictures only cost time: the reader has been checked by now.
    if (int64_t(dib.width) * dib.height > (int64_t(1) << 20))
        return 0;
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP page = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, page);
    for (int mode : {COLORONCOLOR, HALFTONE}) {
        SetStretchBltMode(dc, mode);
        StretchDIBits(dc, 0, 0, 16, 16, 0, 0, dib.width, dib.height, dib.bits, dib.info, DIB_RGB_COLORS, SRCCOPY);
        StretchDIBits(dc, 2, 3, 5, 7, 1, 1, 3, 2, dib.bits, dib.info, DIB_RGB_COLORS, SRCCOPY);
    }
    SetDIBitsToDevice(dc, 0, 0, 16, 16, 0, 0, 0, UINT(dib.height), dib.bits, dib.info, DIB_RGB_COLORS);
    const HBITMAP device = CreateDIBitmap(dc, &dib.info->bmiHeader, CBM_INIT, dib.bits, dib.info, DIB_RGB_COLORS);
    const HBITMAP section = plat::dibSectionFromPacked(data, size);
    std::vector<uint8_t> packed;
    if (section && !plat::packBitmap(section, packed))
        __builtin_trap();
    DeleteObject(device);
    DeleteObject(section);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(page);
    return 0;
}
