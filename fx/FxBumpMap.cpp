/*
 * Lights the picture as a relief. For each pixel, apply derives a height from the source, turns
 * the slope towards the left and upper neighbours into a shift of the pixel's offset from the
 * light, and converts the resulting distance into a strength c of 0 to 255. That strength then
 * scales either the light colour (metallic) or the pixel's own colour. Parameters are stored as
 * given and limited only in apply.
 */
#include "FxBumpMap.h"

#include <algorithm>
#include <cmath>

FxBumpMap::FxBumpMap()
{
    initParams();
}

// Only colours are written; where the mask is 0 they are the source's own.
bool FxBumpMap::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int w = target.width(), h = target.height();
    // Widened to 64 bits before the product; 50 percent of a width of 640 gives column 320.
    const int64_t lx = int64_t(std::clamp(horzPos, 0, 100)) * w / 100;
    const int64_t ly = int64_t(std::clamp(vertPos, 0, 100)) * h / 100;
    // A larger beam size gives a smaller factor, so distances count for less: 90 gives 0.11, 100
    // gives 0.01, and 1 gives 1.0. The factor never reaches 0.
    const double sx = (101 - std::clamp(lightWidth, 1, 100)) * 0.01;
    const double sy = (101 - std::clamp(lightHeight, 1, 100)) * 0.01;
    const double rough = std::clamp(roughness, 1, 100) * 0.05;
    const double fall = std::clamp(intensity, 1, 100) * 0.1;
    const bool metal = metallic;
    const int cR = (color >> 16) & 0xFF, cG = (color >> 8) & 0xFF, cB = color & 0xFF;
    // Source and mask are indexed with the target's width, so all three must have the same
    // dimensions. Neighbours are read from source while target is written; if the two shared
    // pixels, finished rows would alter the heights of later ones.
    const uint32_t* src = source.argb();

    // Each channel summed over the pixel and its four neighbours inside the
    // picture, divided by 5 even where fewer were added; the largest.
    auto height = [&](int x, int y) {
        int sum[3] = {0, 0, 0};
        auto add = [&](int px, int py) {
            if (px < 0 || px >= w || py < 0 || py >= h)
                return;
            const uint32_t p = src[int64_t(py) * w + px];
            for (int c = 0; c < 3; ++c)
                sum[c] += int((p >> (8 * c)) & 0xFF);
        };
        add(x, y);
        add(x, y - 1);
        add(x, y + 1);
        add(x - 1, y);
        add(x + 1, y);
        return std::max({sum[0] / 5, sum[1] / 5, sum[2] / 5});
    };
    // The pixel above minus the one to the right, each channel at least 0;
    // the largest plus 255.
    auto edge = [&](int x, int y) {
        // A missing pixel counts as black: in the top row no difference is positive and the result
        // is 255, while in the last column it is 255 plus the largest channel above.
        const uint32_t above = y > 0 ? src[int64_t(y - 1) * w + x] : 0;
        const uint32_t right = x + 1 < w ? src[int64_t(y) * w + x + 1] : 0;
        int e = 0;
        for (int c = 0; c < 3; ++c)
            e = std::max(e, int((above >> (8 * c)) & 0xFF) - int((right >> (8 * c)) & 0xFF));
        return e + 255;
    };

    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        for (int x = area.left; x < area.right; ++x) {
            const int64_t i = int64_t(y) * w + x;
            const uint32_t p = src[i];
            uint32_t colour = p & 0xFFFFFFu;
            if (!mask || mask->pixels()[i] != 0) {
                const int h0 = height(x, y);
                // The first column and row have no neighbour to compare with and count as flat.
                // The border still shows in the next column: in a uniform picture of level 100,
                // column 0 has height 80 and column 1 has 100, so dx is -20 there.
                const int dx = x >= 1 ? height(x - 1, y) - h0 : 0;
                const int dy = y >= 1 ? height(x, y - 1) - h0 : 0;
                // Truncation drops small slopes: at roughness 1 the weight is 0.05, and a
                // difference of 19 gives 0.
                const int a = int(dx * rough), b = int(dy * rough);
                // u and v reach the picture's size: their squares are taken
                // in doubles.
                const double u = std::trunc(a + double(lx - x) * sx);
                const double v = std::trunc(b + double(ly - y) * sy);
                // With the defaults, a flat pixel 100 columns from the light has u = 11 and a
                // fall-off of 3, so c is 255 - 33 = 222.
                const int c = std::max(fx::toInt32(255 - std::sqrt(u * u + v * v) * fall), 0);
                if (metal) {
                    // On a flat spot edge is 255 and d equals c; an edge of 306 with c = 222 gives
                    // 266, cut to 255.
                    const int d = std::min(c * edge(x, y) / 255, 255);
                    colour = uint32_t(d * cR / 255) << 16 | uint32_t(d * cG / 255) << 8 | uint32_t(d * cB / 255);
                } else {
                    colour = 0;
                    for (int shift = 0; shift < 24; shift += 8) {
                        // A strength of 128 leaves the channel as it is and 255 nearly doubles it
                        // (100 becomes 199). 32640 is 128 × 255, the last product that still fits
                        // a byte.
                        const int q = int((p >> shift) & 0xFF) * c;
                        colour |= uint32_t(q > 32640 ? 255 : q / 128) << shift;
                    }
                }
            }
            target.argb()[i] = (target.argb()[i] & 0xFF000000u) | colour;
        }
    });
}

void FxBumpMap::exportParams(GParamSet& params) const
{
    params.setInt("HorzPos", horzPos);
    params.setInt("VertPos", vertPos);
    params.setInt("LightWidth", lightWidth);
    params.setInt("LightHeight", lightHeight);
    params.setInt("Roughness", roughness);
    params.setInt("Intensity", intensity);
    params.setBool("Metallic", metallic);
    params.setInt("Color", color);
}

void FxBumpMap::importParams(const GParamSet& params)
{
    params.getInt("HorzPos", horzPos);
    params.getInt("VertPos", vertPos);
    params.getInt("LightWidth", lightWidth);
    params.getInt("LightHeight", lightHeight);
    params.getInt("Roughness", roughness);
    params.getInt("Intensity", intensity);
    params.getBool("Metallic", metallic);
    params.getInt("Color", color);
}

void FxBumpMap::setDefaults()
{
    // These repeat the initial values in the class, so the two sets have to be changed together.
    horzPos = 50;
    vertPos = 50;
    lightWidth = 90;
    lightHeight = 90;
    roughness = 20;
    intensity = 30;
    metallic = true;
    color = 0xFFFFFF;
}
