/*
 * Saves an image of the desktop at start and can close the program after a delay, both steered by
 * environment variables. runStartShot lets pending painting finish, writes the file and then sets
 * a timer whose tick asks the main form to close. If no shot is asked for, it returns before it
 * reads the delay.
 */
#include "StartShot.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MainForm.h"
#include "PlatDesktop.h"
#include "PlatGdi.h"
#include "PlatMessage.h"
#include "PlatMessageQueue.h"
#include "VclApplication.h"

namespace {

UINT_PTR g_quitTimer = 0;

void quitTick(HWND, UINT, UINT_PTR, DWORD)
{
    // A timer from SetTimer keeps firing, so it is stopped at its first tick. Without a window it
    // is known only by the id SetTimer returned.
    KillTimer(0, g_quitTimer);
    g_quitTimer = 0;
    if (theMainForm)
        theMainForm->requestClose();
}

bool endsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// 0 to one day; anything else is no number.
bool readSeconds(const char* text, unsigned& seconds)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Refuses text without digits and text with something after them, such as "5s". A number too
    // big for long comes back as the largest long and fails the range check. The upper limit in
    // milliseconds, 86,400,000, still fits an unsigned.
    if (end == text || *end || value < 0 || value > 86400)
        return false;
    seconds = unsigned(value);
    return true;
}

// Nothing here changes after the setjmp but the row's bytes, so a long jump
// out of libpng finds every variable as it was.
bool writeImage(png_structp png, png_infop info, FILE* file, const uint32_t* pixels, int32_t width, int32_t height)
{
    // Made before the setjmp, so that the return after a long jump still destroys it.
    std::vector<png_byte> row(size_t(width) * 3);
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* src = pixels + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            // Red sits in bits 16 to 23: 0x00FF8040 becomes the bytes 255, 128, 64.
            row[size_t(x) * 3] = png_byte(src[x] >> 16);
            row[size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
            row[size_t(x) * 3 + 2] = png_byte(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool saveDesktopPng(const std::string& path)
{
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = plat::desktopPixels(&width, &height);
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height))
        return false;
    // Written beside the target and renamed at the end, so a failure half way leaves an older
    // image untouched.
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && writeImage(png, info, file, pixels.data(), width, height);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose stands first so that the file is closed even after an error. Its result counts,
    // because buffered data may fail to reach the disk only now.
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

void runStartShot()
{
    const char* shot = std::getenv("GLIMMERHAUS_SHOT");
    if (!shot || !*shot)
        return;
    // The shown window painted and composed before the image is taken.
    Application->ProcessMessages();
    GdiFlush();
    const std::string path = shot;
    // The match is case-sensitive: "a.PPM" is written as PNG.
    const bool written = endsWith(path, ".ppm") ? plat::saveScreenshot(path) : saveDesktopPng(path);
    if (!written)
        plat::showMessage("cannot write the desktop image " + path, "", plat::MessageIcon::Warning);
    const char* quit = std::getenv("GLIMMERHAUS_QUIT_AFTER");
    unsigned seconds = 0;
    if (quit && *quit) {
        if (!readSeconds(quit, seconds))
            plat::showMessage(std::string("GLIMMERHAUS_QUIT_AFTER ignored: ") + quit, "", plat::MessageIcon::Warning);
        else
            g_quitTimer = SetTimer(0, 0, seconds * 1000, quitTick);
    }
}
