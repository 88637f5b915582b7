// The wand's fill by runs against the pixel-by-pixel scan it replaced, kept
// here as the reference: a queue of points, each set pixel queueing the ones
// above and below it, runs taken left from a point and right from the one
// after it. Random pictures of a few near colours in blobs and noise, random
// seeds, tolerances, RGB and HSB, over empty and half-selected planes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <random>
#include <vector>

#include "GColor.h"
#include "MagicWand.h"
#include "PixMapARGB32.h"
#include "Selection.h"

namespace {

struct Reference {
    const WandTolerance& params;
    uint32_t seedColor;

    bool matches(uint32_t argb) const
    {
        const uint32_t s = seedColor;
        if (!params.hsb)
            return std::abs(int(s >> 16 & 255) - int(argb >> 16 & 255)) <= params.tolerance1 &&
                   std::abs(int(s >> 8 & 255) - int(argb >> 8 & 255)) <= params.tolerance2 &&
                   std::abs(int(s & 255) - int(argb & 255)) <= params.tolerance3;
        GColor a, b;
        a.setARGB(s);
        b.setARGB(argb);
        const HSB ref(a), h(b);
        if (std::fabs(ref.saturation - h.saturation) > params.tolerance2 * 0.01 ||
            std::fabs(ref.brightness - h.brightness) > params.tolerance3 * 0.01)
            return false;
        const double d = std::fabs(ref.hue - h.hue);
        return d <= params.tolerance1 / 360.0 || 1.0 - d <= params.tolerance1 / 360.0;
    }

    // The plane after the fill from (sx, sy) over mask.
    void fill(std::vector<uint8_t>& mask, const PixMapARGB32& image, int sx, int sy) const
    {
        const int w = image.width(), h = image.height();
        std::deque<std::pair<int, int>> queue{{sx, sy}};
        while (!queue.empty()) {
            // Plain names, not a structured binding: the lambda below captures y.
            const int x = queue.front().first, y = queue.front().second;
            queue.pop_front();
            uint8_t* row = mask.data() + int64_t(y) * w;
            const uint32_t* pixels = image.argb() + int64_t(y) * w;
            auto take = [&](int i) {
                row[i] = 255;
                if (y > 0)
                    queue.push_back({i, y - 1});
                if (y < h - 1)
                    queue.push_back({i, y + 1});
            };
            for (int i = x; i >= 0 && row[i] == 0 && matches(pixels[i]); --i)
                take(i);
            for (int i = x + 1; i < w && row[i] == 0 && matches(pixels[i]); ++i)
                take(i);
        }
    }
};

PixMapARGB32 randomPicture(std::mt19937& random, int w, int h)
{
    // Four colours a few steps apart in every channel and in hue, laid as
    // rectangles over noise, so that fills wind through many small regions.
    const uint32_t palette[4] = {0xFF806040, 0xFF846442, 0xFF7A6A30, 0xFF40A0C0};
    PixMapARGB32 map(GSize(w, h));
    for (int64_t i = 0; i < int64_t(w) * h; ++i)
        map.argb()[i] = palette[random() % 4] ^ (random() % 8 == 0 ? 0x00010203u : 0u);
    for (int n = int(random() % 6); n > 0; --n) {
        const int x0 = int(random() % w), y0 = int(random() % h);
        const int x1 = std::min(w, x0 + 1 + int(random() % w)), y1 = std::min(h, y0 + 1 + int(random() % h));
        const uint32_t c = palette[random() % 4];
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                map.argb()[int64_t(y) * w + x] = c;
    }
    return map;
}

TEST(MagicWandSameness, RunsSelectWhatThePointScanSelected)
{
    std::mt19937 random(19);
    for (int round = 0; round < 600; ++round) {
        const int w = 1 + int(random() % 48), h = 1 + int(random() % 40);
        const PixMapARGB32 image = randomPicture(random, w, h);
        WandTolerance params;
        params.hsb = random() % 3 == 0;
        params.tolerance1 = int(random() % 12) - 1;
        params.tolerance2 = int(random() % 12) - 1;
        params.tolerance3 = int(random() % 12) - 1;
        if (random() % 8 == 0)
            params.tolerance1 = params.tolerance2 = params.tolerance3 = 255;
        const bool add = random() % 2 == 0;
        Selection s(image.size());
        if (add)
            for (int64_t i = 0; i < int64_t(w) * h; ++i)
                s.pixels()[i] = random() % 5 == 0 ? uint8_t(1 + random() % 255) : 0;
        s.recomputeBounds();
        std::vector<uint8_t> expected(s.pixels(), s.pixels() + int64_t(w) * h);
        const int sx = int(random() % w), sy = int(random() % h);
        const Reference ref{params, image.argb()[int64_t(sy) * w + sx]};
        ref.fill(expected, image, sx, sy);

        ASSERT_TRUE(s.selectByColor(image, add ? kSelectAdd : kSelectReplace, GPoint(sx, sy), params));
        for (int64_t i = 0; i < int64_t(w) * h; ++i)
            ASSERT_EQ(s.pixels()[i], expected[size_t(i)])
                << "round " << round << " at " << i % w << "," << i / w << " of " << w << "x" << h
                << (params.hsb ? " hsb" : " rgb") << " seed " << sx << "," << sy;
        Selection fresh(image.size());
        std::copy(expected.begin(), expected.end(), fresh.pixels());
        fresh.recomputeBounds();
        EXPECT_EQ(s.bounds(), fresh.bounds()) << "round " << round;
    }
}

}  // namespace
