#include "WindowShot.h"

#include <vector>

#include "PixelIO.h"
#include "PlatBitmap.h"
#include "PlatPaint.h"

namespace ghtool {

bool writeWindowShot(HWND hwnd, const std::string& path, std::string& error)
{
    RedrawWindow(hwnd, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    GdiFlush();
    POINT origin{};
    HBITMAP surface = plat::windowSurface(hwnd, &origin);
    DIBSECTION ds{};
    if (!surface || !GetObjectA(surface, sizeof ds, &ds) || !ds.dsBm.bmBits) {
        error = "the window has no surface";
        return false;
    }
    const int w = ds.dsBm.bmWidth;
    const int h = ds.dsBm.bmHeight;
    std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(ds.dsBm.bmBits) + std::ptrdiff_t(y) * ds.dsBm.bmWidthBytes +
                               std::ptrdiff_t(x) * 4;
            const uint8_t rgb[3] = {p[2], p[1], p[0]};
            bytes.insert(bytes.end(), rgb, rgb + 3);
        }
    return writeWholeFile(path, bytes, error);
}

}  // namespace ghtool
