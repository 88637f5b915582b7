#include "FxEmboss.h"

#include <algorithm>
#include <cmath>

namespace {

// The brightness of a pixel: the largest of blue, green and red.
inline int brightness(uint32_t p)
{
    return int(std::max({p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF}));
}

}  // namespace

FxEmboss::FxEmboss()
{
    initParams();
}

// Only colours are written; where the mask is 0 they are the source's own.
bool FxEmboss::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // Depth 141 would make dz 0, EnvLight 151 the integer divisor below 0,
    // Glanz -10 the exponent's divisor 0.
    const int depthV = std::clamp(depth, 1, 100);
    const int envV = std::clamp(envLight, 0, 100);
    const int smoothV = std::clamp(smooth, 0, 100);
    const int glanzV = std::clamp(glanz, 0, 300);
    const int inclV = std::clamp(inclination, 0, 90);
    const int cR = (color >> 16) & 0xFF, cG = (color >> 8) & 0xFF, cB = color & 0xFF;

    const double pi = 3.14159265358979323846;
    const double az = 360 - direction * 0.01;
    const double dz = (141 - depthV) * 0.0025;
    const int env = 101 - envV;
    const int sw = smoothV * 255 / 100;
    const double gl = (glanzV + 10) * 0.01;
    const double met = metal * 0.0078125 + 1;
    const double inc = inclV * 255.0 / 90;
    const double lx = std::sin(az * pi / 180) * dz * (255 - inc);
    const double ly = std::cos(az * pi / 180) * dz * (255 - inc);
    const int divisor = (env + 50) * 255 / 100;

    // The highlight curve; pi / 2 is taken in single precision.
    uint8_t highlight[256];
    const double quarter = double(1.5707964f);
    for (int i = 0; i < 256; ++i) {
        const double s = (std::sin(i * pi / 255 * met - quarter) + 1) * 0.5;
        highlight[i] = uint8_t(std::clamp(int(255 * std::pow(std::max(s, 0.0), 1 / gl)), 0, 255));
    }

    const int w = target.width(), h = target.height();
    const uint32_t* src = source.argb();
    // The height at (x, y): every coordinate, the centre's and each of the
    // nine samples', is clamped into the picture on its own, so the height
    // one column beyond the right edge differs from the last column's.
    auto height = [&](int x, int y) {
        int sum = 0;
        for (int j = -1; j <= 1; ++j) {
            const int64_t row = int64_t(std::clamp(y + j, 0, h - 1)) * w;
            for (int i = -1; i <= 1; ++i)
                sum += brightness(src[row + std::clamp(x + i, 0, w - 1)]);
        }
        const int c = brightness(src[int64_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]);
        return (c * (255 - sw) + (sum / 25) * sw) / 255;
    };

    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        for (int x = area.left; x < area.right; ++x) {
            const int64_t i = int64_t(y) * w + x;
            const uint32_t p = src[i];
            uint32_t colour = p & 0xFFFFFFu;
            if (!mask || mask->pixels()[i] != 0) {
                const int h0 = height(x, y);
                const double gx = (height(x + 1, y) - h0) / dz + lx;
                const double gy = (height(x, y + 1) - h0) / dz + ly;
                const int v = std::max(fx::toInt32(255 - std::sqrt(gx * gx + gy * gy) * 0.525 / dz), 0);
                int e = 2 * (v * 255 / divisor);
                if (e > 255)
                    e = highlight[std::min(e, 511) - 256] + 255;
                const int s = e / 2 - 128;
                auto channel = [&](int light, int shift) {
                    return uint32_t(std::clamp(light + s + int((p >> shift) & 0xFF) - 255, 0, 255)) << shift;
                };
                colour = channel(cR, 16) | channel(cG, 8) | channel(cB, 0);
            }
            target.argb()[i] = (target.argb()[i] & 0xFF000000u) | colour;
        }
    });
}

void FxEmboss::exportParams(GParamSet& params) const
{
    params.setInt("Direction", direction);
    params.setInt("Depth", depth);
    params.setInt("EnvLight", envLight);
    params.setInt("Smooth", smooth);
    params.setInt("Glanz", glanz);
    params.setInt("Inclination", inclination);
    params.setInt("Metal", metal);
    params.setInt("Color", color);
}

void FxEmboss::importParams(const GParamSet& params)
{
    params.getInt("Direction", direction);
    params.getInt("Depth", depth);
    params.getInt("EnvLight", envLight);
    params.getInt("Smooth", smooth);
    params.getInt("Glanz", glanz);
    params.getInt("Inclination", inclination);
    params.getInt("Metal", metal);
    params.getInt("Color", color);
}

void FxEmboss::setDefaults()
{
    direction = 0;
    depth = 75;
    envLight = 50;
    smooth = 100;
    glanz = 100;
    inclination = 0;
    metal = 0;
    color = 0xFFFFFF;
}
