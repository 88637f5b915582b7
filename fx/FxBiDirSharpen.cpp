#include "FxBiDirSharpen.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// The n x n weights (row by row) of strength s in -32768..32767, in single
// precision. Sharpening (s > 0) is always 3 x 3 with the border weight -p;
// blurring grows the box by two every 10923 steps (h = 3), and its outer
// ring weighs p relative to the inner cells, p running from 0 to almost 1
// every 8192 steps (the factor h + 1 = 4). Both kinds sum to 1.
std::vector<float> kernelOf(int s, int& n)
{
    const int h = s > 0 ? 0 : 3;
    const int magnitude = s < 0 ? -s : s;
    n = magnitude * h / 32768 * 2 + 3;
    const int r = n / 2;
    const float a = float((n - 2) * (n - 2) - 1);  // inner cells besides the centre
    const float b = float(4 * n - 4);              // cells of the outer ring
    const float g = float(magnitude * (h + 1)) * (1.0f / 32768.0f);
    const float p = g - std::floor(g);
    float centre = 1.0f, inner = 1.0f, border = p;
    if (s > 0) {
        border = -p;
        inner = -1.0f;
        centre = 1.0f - a * inner - b * border;
    } else {
        const float t = a + 1.0f + b * p;
        centre /= t;
        inner /= t;
        border /= t;
    }
    std::vector<float> weights(std::size_t(n) * std::size_t(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            weights[std::size_t(i * n + j)] =
                i == 0 || j == 0 || i == n - 1 || j == n - 1 ? border : i == r && j == r ? centre : inner;
    return weights;
}

}  // namespace

FxBiDirSharpen::FxBiDirSharpen()
{
    initParams();
}

bool FxBiDirSharpen::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                           const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int s = std::clamp(int(sharp), -32768, 32767);
    // Samples come from the copy, so the target may be the source. Out of
    // pixel memory the copy's GExNoMemory leaves apply.
    std::unique_ptr<PixMapARGB32> copy(new (std::nothrow) PixMapARGB32(source));
    if (!copy)
        return false;
    int n = 3;
    std::vector<float> weights;
    try {
        weights = kernelOf(s, n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int r = n / 2;
    const int w = copy->width(), h = copy->height();
    // Progress by the picture's size, one step per row by its index in the
    // picture.
    const bool progress = int64_t(w) * h > 160000;
    if (progress)
        beginProgress(h - 1);
    const uint32_t* in = copy->argb();
    return fx::forEffectRows(*this, area, progress, area.top, [&](int y) {
        const int64_t base = int64_t(y) * w;
        for (int x = area.left; x < area.right; ++x) {
            uint32_t c = in[base + x] & 0xFFFFFFu;
            if (!mask || mask->pixels()[base + x]) {
                // Cells beyond the picture are left out; the others keep
                // their weights, so borders darken (blur) or brighten.
                float sum[3] = {0.0f, 0.0f, 0.0f};
                for (int i = 0; i < n; ++i) {
                    const int sy = y + i - r;
                    if (sy < 0 || sy >= h)
                        continue;
                    for (int j = 0; j < n; ++j) {
                        const int sx = x + j - r;
                        if (sx < 0 || sx >= w)
                            continue;
                        const float weight = weights[std::size_t(i * n + j)];
                        const uint32_t p = in[int64_t(sy) * w + sx];
                        sum[0] += weight * float(p & 0xFF);
                        sum[1] += weight * float((p >> 8) & 0xFF);
                        sum[2] += weight * float((p >> 16) & 0xFF);
                    }
                }
                c = uint32_t(fx::toInt32(sum[0], 0, 255)) | uint32_t(fx::toInt32(sum[1], 0, 255)) << 8 |
                    uint32_t(fx::toInt32(sum[2], 0, 255)) << 16;
            }
            target.argb()[base + x] = (target.argb()[base + x] & 0xFF000000u) | c;
        }
    });
}

void FxBiDirSharpen::exportParams(GParamSet& params) const
{
    params.setInt("Sharp", sharp);
}

void FxBiDirSharpen::importParams(const GParamSet& params)
{
    params.getInt("Sharp", sharp);
}

void FxBiDirSharpen::setDefaults()
{
    sharp = 2;
}

void FxBiDirSharpen::loadPreset(int n)
{
    if (n == 0)
        sharp = 0;
}
