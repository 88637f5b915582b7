// Bitmaps from the module's resources, with the 3-D colour mapping.

#include <cstring>

#include "PlatBitmap.h"
#include "PlatGdi.h"
#include "PlatGdi_p.h"

using namespace plat::gdi;

namespace {

// Moves red from the low byte of a COLORREF to bits 16 to 23, the order of the surface. The top
// byte stays 0, so the caller can OR the pixel's own alpha into it.
uint32_t pixelOf(COLORREF c)
{
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

}  // namespace

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags)
{
    if (type != IMAGE_BITMAP || width < 0 || height < 0)
        return 0;
    const plat::ResourceEntry* entry = plat::findResource(instance, plat::ResourceKind::Bitmap, name);
    if (!entry)
        return 0;
    // The lock is recursive, so the drawing calls below may take it again on this thread.
    auto guard = lock();
    const HBITMAP loaded = plat::dibSectionFromPacked(entry->data, entry->size);
    Bitmap* b = findBitmap(loaded);
    if (!b)
        return 0;
    // Only exact matches are replaced. The else chain maps a pixel once at most, so a system
    // colour that equals one of the later greys is not mapped a second time.
    if (flags & LR_LOADMAP3DCOLORS) {
        const uint32_t shadow = pixelOf(GetSysColor(COLOR_3DSHADOW));
        const uint32_t face = pixelOf(GetSysColor(COLOR_3DFACE));
        const uint32_t light = pixelOf(GetSysColor(COLOR_3DLIGHT));
        for (int32_t y = 0; y < b->height; ++y) {
            uint32_t* row = b->surface.row(y);
            for (int32_t x = 0; x < b->width; ++x) {
                const uint32_t rgb = row[x] & 0xFFFFFF, alpha = row[x] & 0xFF000000;
                if (rgb == 0x808080)
                    row[x] = alpha | shadow;
                else if (rgb == 0xC0C0C0)
                    row[x] = alpha | face;
                else if (rgb == 0xDFDFDF)
                    row[x] = alpha | light;
            }
        }
    }
    // A width or height of 0 means the bitmap's own and does not count as a resize by itself.
    const bool resize = (width && width != b->width) || (height && height != b->height);
    const bool section = flags & LR_CREATEDIBSECTION;
    if (!resize && section)
        return loaded;
    // Another size or a device bitmap: drawn over from the loaded section.
    const int32_t w = width ? width : b->width, h = height ? height : b->height;
    HBITMAP result = 0;
    if (section) {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{40, w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        result = CreateDIBSection(0, &info, DIB_RGB_COLORS, nullptr, 0, 0);
    } else {
        result = CreateBitmap(w, h, 1, 32, nullptr);
    }
    const HDC from = CreateCompatibleDC(0), to = CreateCompatibleDC(0);
    bool ok = result && from && to;
    if (ok) {
        SelectObject(from, loaded);
        SelectObject(to, result);
        SetStretchBltMode(to, COLORONCOLOR);
        ok = StretchBlt(to, 0, 0, w, h, from, 0, 0, b->width, b->height, SRCCOPY) != FALSE;
    }
    // Both DCs go first, so that neither bitmap is still selected when it is deleted or handed to
    // the caller.
    DeleteDC(from);
    DeleteDC(to);
    DeleteObject(loaded);
    if (!ok) {
        DeleteObject(result);
        return 0;
    }
    return result;
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    // Without the section flag this takes the redraw path even at the same size, and the caller
    // gets a 32-bit device bitmap.
    return LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
}
