#pragma once
// Generated pictures the effect benchmarks share: a smooth picture with
// noise (so histograms are neither flat nor one spike and sums see real
// work), and its colours as three bands a pixel (red, green, blue) for
// libvips.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "PixMapARGB32.h"

namespace benchpictures {

inline std::unique_ptr<PixMapARGB32> smoothNoise(int width, int height, unsigned seed)
{
    auto m = std::make_unique<PixMapARGB32>(GSize(width, height));
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t n = random();
            const uint32_t r = (uint32_t(x / 16) + (n & 31)) & 255, g = (uint32_t(y / 12) + (n >> 8 & 31)) & 255,
                           b = (uint32_t((x + y) / 28) + (n >> 16 & 31)) & 255;
            m->argb()[int64_t(y) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return m;
}

inline std::vector<uint8_t> rgbBands(const PixMapARGB32& map)
{
    const std::size_t count = std::size_t(map.width()) * std::size_t(map.height());
    std::vector<uint8_t> b(count * 3);
    const uint32_t* p = map.argb();
    for (std::size_t i = 0; i < count; ++i) {
        b[3 * i] = uint8_t(p[i] >> 16);
        b[3 * i + 1] = uint8_t(p[i] >> 8);
        b[3 * i + 2] = uint8_t(p[i]);
    }
    return b;
}

}  // namespace benchpictures
