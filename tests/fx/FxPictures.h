#pragma once
// The small pictures the effect tests run on: gradients, a flat patch, hard
// edges, saturated corners and varying alpha in 23 x 17 pixels; a second
// picture of the same size for targets that must show unwritten pixels; a
// mask of the values 0, 1, 127, 128 and 255.

#include <cstdint>
#include <memory>

#include "PixChannel.h"
#include "PixMapARGB32.h"

namespace fxtest {

constexpr int kW = 23, kH = 17;

inline uint32_t pictureColour(int x, int y)
{
    uint32_t r, g, b;
    if ((x == 0 || x == kW - 1) && (y == 0 || y == kH - 1)) {
        // Saturated corners: red, green, blue, white.
        r = x == 0 && y == 0 ? 255 : x == kW - 1 && y == kH - 1 ? 255 : 0;
        g = x == kW - 1 ? 255 : 0;
        b = y == kH - 1 ? 255 : 0;
    } else if (x >= 12 && x < 18 && y >= 2 && y < 7) {
        r = 200, g = 120, b = 150;  // a flat, red-eyed patch
    } else if (x < 8 && y >= 10) {
        r = g = b = ((x + y) & 1) ? 255 : 0;  // hard edges
    } else if (x < 12 && y < 10) {
        r = uint32_t(x * 255 / 11), g = uint32_t(y * 255 / 9), b = 128;  // gradients
    } else {
        r = uint32_t(x * 37 + y * 11) & 255, g = uint32_t(x * x + y * 7) & 255, b = uint32_t(y * 29) & 255;
    }
    const uint32_t a = y == 1 ? 0 : y == 2 ? 255 : uint32_t(x * 11 + y * 13) & 255;
    return a << 24 | r << 16 | g << 8 | b;
}

inline std::unique_ptr<PixMapARGB32> picture()
{
    auto map = std::make_unique<PixMapARGB32>(GSize(kW, kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            map->argb()[y * kW + x] = pictureColour(x, y);
    return map;
}

// Every byte of the picture moved, alpha too.
inline std::unique_ptr<PixMapARGB32> otherPicture()
{
    auto map = picture();
    uint8_t* p = map->pixels();
    for (int i = 0; i < kW * kH * 4; ++i)
        p[i] = uint8_t(p[i] * 7 + 91);
    return map;
}

inline uint8_t maskValue(int x, int y)
{
    static const uint8_t values[5] = {0, 1, 127, 128, 255};
    return values[(x + 2 * y) % 5];
}

inline std::unique_ptr<PixChannel> mask()
{
    auto m = std::make_unique<PixChannel>(GSize(kW, kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            m->pixels()[y * kW + x] = maskValue(x, y);
    return m;
}

}  // namespace fxtest
