/*
 * Turns a window's pixels into a PPM or PNG file. The writers ask plat::windowSurface for the
 * bitmap behind the window, read its layout with GetObjectA and copy pixels straight out of
 * bmBits, swapping blue and red on the way. Except for writeSurfaceRectPpm, they force a repaint
 * first, and GdiFlush must come between that painting and the reading. The origin that comes with
 * the surface shifts client coordinates to surface coordinates. Failures come back as false with
 * the reason in error.
 */
#include "WindowShot.h"

#include <png.h>

#include <vector>

#include "PixelIO.h"
#include "PlatBitmap.h"
#include "PlatPaint.h"
#include "VclApplication.h"

namespace ghtool {

namespace {

// The window painted now, and the DIB of its top-level surface with where the
// window's client area lies on it.
bool paintedSurface(HWND hwnd, DIBSECTION& ds, POINT& origin, std::string& error)
{
    // RDW_UPDATENOW paints before the call returns. Without it the invalid area would wait for a
    // later WM_PAINT and the shot would show the old pixels.
    RedrawWindow(hwnd, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    // GDI may batch drawing calls, so they must be flushed before bmBits is read directly.
    GdiFlush();
    HBITMAP surface = plat::windowSurface(hwnd, &origin);
    // For a bitmap that is not a DIB section GetObject leaves bmBits null, so the last test also
    // refuses surfaces whose pixels cannot be read in place.
    if (!surface || !GetObjectA(surface, sizeof ds, &ds) || !ds.dsBm.bmBits) {
        error = "the window has no surface";
        return false;
    }
    return true;
}

// A rectangle of the surface (inside it) as a binary PPM file.
bool writeSurfacePpm(const DIBSECTION& ds, int left, int top, int w, int h, const std::string& path,
                     std::string& error)
{
    // A 640 by 480 picture gets the header "P6\n640 480\n255\n", 15 bytes, followed by 640 * 480 *
    // 3 = 921600 bytes of pixels without row padding.
    std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are bmWidthBytes apart and pixels 4 bytes. With 2560 bytes a row, left 8 and
            // top 30, the first pixel lies at 30 * 2560 + 8 * 4 = 76832. The factors are widened
            // before the multiplication so that large offsets do not overflow int. There is no
            // bounds check here; callers must pass a rectangle inside the surface.
            const uint8_t* p = static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                               std::ptrdiff_t(top + y) * ds.dsBm.bmWidthBytes + std::ptrdiff_t(left + x) * 4;
            // The surface stores blue, green, red and a fourth byte that is skipped; PPM wants red
            // first.
            const uint8_t rgb[3] = {p[2], p[1], p[0]};
            bytes.insert(bytes.end(), rgb, rgb + 3);
        }
    return writeWholeFile(path, bytes, error);
}

}  // namespace

bool writeWindowShot(HWND hwnd, const std::string& path, std::string& error)
{
    DIBSECTION ds{};
    POINT origin{};
    if (!paintedSurface(hwnd, ds, origin, error))
        return false;
    // The whole surface is taken, so the client origin is not needed here.
    return writeSurfacePpm(ds, 0, 0, ds.dsBm.bmWidth, ds.dsBm.bmHeight, path, error);
}

bool writeClientShot(HWND hwnd, const std::string& path, std::string& error)
{
    // Messages already queued are handled before the repaint, so the picture shows the state they
    // leave behind.
    Application->ProcessMessages();
    DIBSECTION ds{};
    POINT origin{};
    RECT client{};
    if (!paintedSurface(hwnd, ds, origin, error))
        return false;
    if (!GetClientRect(hwnd, &client)) {
        error = "the window has no client area";
        return false;
    }
    // GetClientRect sets left and top to 0, which makes right and bottom the width and height.
    const int w = int(client.right), h = int(client.bottom);
    // writeSurfacePpm relies on this check. With a surface 640 wide and origin.x 8, a client width
    // of 632 just fits (8 + 632 = 640), while 633 is refused.
    if (w < 1 || h < 1 || origin.x < 0 || origin.y < 0 || origin.x + w > ds.dsBm.bmWidth ||
        origin.y + h > ds.dsBm.bmHeight) {
        error = "the client area lies outside the window's surface or is empty";
        return false;
    }
    return writeSurfacePpm(ds, origin.x, origin.y, w, h, path, error);
}

bool writeWindowShotPng(HWND hwnd, const std::string& path, std::string& error)
{
    RedrawWindow(hwnd, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    // Runs after the repaint, unlike in writeClientShot, so that messages posted by the painting
    // are handled before the pixels are read.
    Application->ProcessMessages();
    GdiFlush();
    POINT origin{};
    // Fetched after the messages have run, since a handler may have changed the window and with it
    // the surface.
    HBITMAP surface = plat::windowSurface(hwnd, &origin);
    DIBSECTION ds{};
    if (!surface || !GetObjectA(surface, sizeof ds, &ds) || !ds.dsBm.bmBits) {
        error = "the window has no surface";
        return false;
    }
    const int w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
    // Three bytes a pixel, rows packed without padding. The sizes are widened first so that the
    // product is not computed in int.
    std::vector<uint8_t> pixels(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(ds.dsBm.bmBits) + std::ptrdiff_t(y) * ds.dsBm.bmWidthBytes +
                               std::ptrdiff_t(x) * 4;
            uint8_t* q = &pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    // libpng's simplified API needs the structure zeroed, its opaque pointer above all, and the
    // version set before the write.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGB;
    // The 0 asks for no conversion to 8 bits, as the samples already are. The row stride w * 3
    // counts components, and being positive it means the top row comes first. On failure libpng
    // leaves its text in image.message.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), w * 3, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    return true;
}

// The rectangle counts from the client origin: left 10 and right 110 give 100 columns, 10 to 109.
bool writeWindowRectPng(HWND hwnd, int left, int top, int right, int bottom, bool alpha, const std::string& path,
                        std::string& error)
{
    // RDW_ERASE is not passed here, so this repaint does not itself request a background erase as
    // the other writers do.
    RedrawWindow(hwnd, nullptr, 0, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Application->ProcessMessages();
    GdiFlush();
    POINT origin{};
    HBITMAP surface = plat::windowSurface(hwnd, &origin);
    DIBSECTION ds{};
    if (!surface || !GetObjectA(surface, sizeof ds, &ds) || !ds.dsBm.bmBits) {
        error = "the window has no surface";
        return false;
    }
    const int w = right - left, h = bottom - top;
    // Left and top are tested as given, right and bottom after the shift by origin, because the
    // far edges must stay within the surface's own size.
    if (w < 1 || h < 1 || left < 0 || top < 0 || origin.x + right > ds.dsBm.bmWidth ||
        origin.y + bottom > ds.dsBm.bmHeight) {
        error = "the rectangle lies outside the window or is empty";
        return false;
    }
    const std::size_t channels = alpha ? 4 : 3;
    std::vector<uint8_t> pixels(std::size_t(w) * std::size_t(h) * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                               std::ptrdiff_t(origin.y + top + y) * ds.dsBm.bmWidthBytes +
                               std::ptrdiff_t(origin.x + left + x) * 4;
            uint8_t* q = &pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * channels];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            // The surface's fourth byte is not carried over; with alpha asked for, the pixels
            // become fully opaque.
            if (alpha)
                q[3] = 255;
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), int(w * channels), nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    return true;
}

// Reads what the last painting left on the surface. The picture keeps the requested size even
// where the rectangle reaches past the surface.
bool writeSurfaceRectPpm(HWND hwnd, int left, int top, int width, int height, const std::string& path,
                         std::string& error)
{
    POINT origin{};
    HBITMAP surface = plat::windowSurface(hwnd, &origin);
    DIBSECTION ds{};
    if (!surface || !GetObjectA(surface, sizeof ds, &ds) || !ds.dsBm.bmBits) {
        error = "the window has no surface";
        return false;
    }
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With origin.x 8 and left -10, x = 0 gives sx = -2, which stays black, and x = 2
            // gives sx = 0, the first surface column.
            const int sx = origin.x + left + x, sy = origin.y + top + y;
            uint8_t rgb[3] = {0, 0, 0};
            if (sx >= 0 && sy >= 0 && sx < ds.dsBm.bmWidth && sy < ds.dsBm.bmHeight) {
                const uint8_t* p = static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                                   std::ptrdiff_t(sy) * ds.dsBm.bmWidthBytes + std::ptrdiff_t(sx) * 4;
                rgb[0] = p[2];
                rgb[1] = p[1];
                rgb[2] = p[0];
            }
            bytes.insert(bytes.end(), rgb, rgb + 3);
        }
    return writeWholeFile(path, bytes, error);
}

}  // namespace ghtool
