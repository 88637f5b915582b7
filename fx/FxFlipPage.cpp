#include "FxFlipPage.h"

#include <algorithm>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

// Each of blue, green and red of c reduced by trunc((n / 255)^2 255), not
// below 0.
uint32_t darken(uint32_t c, int n)
{
    const double f = n / 255.0;
    const int q = int(f * f * 255);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::max(int((c >> shift) & 0xFF) - q, 0)) << shift;
    return out;
}

// (p1 t + p2 (256 - t)) >> 8 on blue, green and red with t = trunc(w 256);
// w is the fraction of a pixel, 0..1.
uint32_t blend(uint32_t p1, uint32_t p2, double w)
{
    const uint32_t t = uint32_t(std::clamp(fx::toInt32(w * 256), 0, 256));
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((p1 >> shift) & 0xFF) * t + ((p2 >> shift) & 0xFF) * (256 - t)) >> 8) << shift;
    return out;
}

// The curl's geometry in the frame of the turned corner (Algorithms of the
// page curl): where the turned part begins (x0), the slopes of the fold
// line and of the uncovered area's edge, their angles, the roll's radius
// and centre.
struct Curl {
    double x0, s1, s2, alpha, g, r, cx, cy, r2;
    uint32_t shade[256];
    uint32_t background;

    // The colour of the frame position (a, b) whose source colour is c.
    uint32_t page(int a, int b, uint32_t c) const
    {
        const int d = fx::toInt32(a - x0);
        if (d < 0)
            return c;
        const double fd = d * s1;
        const int f = fx::toInt32(fd);
        if (b > f)
            return c;
        const double gd = d * s2;
        const int gi = fx::toInt32(gd);
        uint32_t res;
        if (b < gi) {
            res = background;
        } else {
            int l = 128;
            if (d != 0)
                l = std::clamp(fx::toInt32((std::atan(double(b) / d) - g) * 255 / (alpha - g)), 0, 255);
            const double dist = std::sqrt((d - cx) * (d - cx) + (b - cy) * (b - cy));
            const int o = fx::toInt32(dist), q = fx::toInt32(r);
            const uint32_t shadow = darken(c, 255 - l);
            if (o < q) {
                res = shadow;
            } else {
                if (double(int64_t(d) * d + int64_t(b) * b) > r2)
                    res = b < cy ? background : shadow;
                else
                    res = shade[l];
                if (o == q)
                    res = blend(res, shadow, dist - o);
            }
            if (b == gi)
                res = blend(background, res, gd - gi);
        }
        if (b == f)
            res = blend(res, c, fd - f);
        return res;
    }
};

}  // namespace

FxFlipPage::FxFlipPage()
{
    initParams();
}

// Only colours are written; where the mask is 0 they are the source's own.
// The geometry and the shading table live on this call's stack, and a
// Width or Height out of range is limited in a local.
bool FxFlipPage::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                       const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int widthV = std::clamp(width, 1, 100), heightV = std::clamp(height, 1, 100);
    const bool vert = vertical;
    Curl curl;
    curl.background = uint32_t(backgroundColor) & 0xFFFFFFu;

    // The shading table: the paper colour lightened toward white in bands.
    const uint32_t paper = uint32_t(paperColor);
    for (int i = 0; i < 256; ++i) {
        const double t = i / 256.0;
        const double s = std::sin(kPi * t) * (std::sin(5 * kPi * t) + 1);
        const int k = int(256 - 128 * s);
        uint32_t entry = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int c = int((paper >> shift) & 0xFF);
            entry |= uint32_t(((c * k + (256 - k) * 255) >> 8) & 0xFF) << shift;
        }
        curl.shade[i] = entry;
    }

    // The frame: the first axis runs along the direction of the turn.
    const int w = target.width(), h = target.height();
    const int fa = vert ? h : w, fb = vert ? w : h;
    const double cw = fa * 0.01 * (vert ? heightV : widthV);
    const double ch = fb * 0.01 * (vert ? widthV : heightV);
    curl.x0 = fa - cw;
    curl.alpha = std::atan(ch / cw);
    const double k = std::tan((kPi / 2 - curl.alpha) * 0.5) * ch;
    const double wr = (3 * kPi / 2 - curl.alpha) / (2 * kPi);
    curl.r = 1 / (1 / k + 2 * kPi * wr / ch);
    curl.cy = 2 * kPi * curl.r * wr;
    curl.cx = fa - curl.r - curl.x0;
    curl.r2 = curl.cx * curl.cx + curl.cy * curl.cy;
    curl.s1 = ch / cw;
    double dd = std::sqrt(curl.cy * curl.cy + (cw - curl.r) * (cw - curl.r));
    if (dd == 0)
        dd = 1;
    const double gamma = std::asin(curl.r / dd);
    curl.g = curl.alpha - 2 * gamma;
    curl.s2 = std::tan(curl.g);

    int corner = std::clamp(edge, 0, 3);
    if (vert && (corner == 0 || corner == 3))
        corner = 3 - corner;

    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        for (int x = area.left; x < area.right; ++x) {
            const int64_t i = int64_t(y) * w + x;
            uint32_t colour = source.argb()[i] & 0xFFFFFFu;
            if (!mask || mask->pixels()[i] != 0) {
                const int u = vert ? y : x, v = vert ? x : y;
                const int a = corner == 0 || corner == 1 ? u : fa - u;
                const int b = corner == 0 || corner == 2 ? v : fb - v;
                colour = curl.page(a, b, colour);
            }
            target.argb()[i] = (target.argb()[i] & 0xFF000000u) | colour;
        }
    });
}

void FxFlipPage::exportParams(GParamSet& params) const
{
    params.setInt("Edge", edge);
    params.setInt("Width", width);
    params.setInt("Height", height);
    params.setInt("BackgroundColor", backgroundColor);
    params.setInt("PaperColor", paperColor);
    params.setBool("Vertical", vertical);
}

void FxFlipPage::importParams(const GParamSet& params)
{
    params.getInt("Edge", edge);
    params.getInt("Width", width);
    params.getInt("Height", height);
    params.getInt("BackgroundColor", backgroundColor);
    params.getInt("PaperColor", paperColor);
    params.getBool("Vertical", vertical);
}

void FxFlipPage::setDefaults()
{
    edge = 0;
    width = 100;
    height = 100;
    backgroundColor = 0xFFFFFF;
    paperColor = 0x6C7C84;
    vertical = false;
}

void FxFlipPage::loadPreset(int n)
{
    if (n != 0)
        return;
    edge = 1;
    width = 79;
    height = 68;
    backgroundColor = 0xFFFFFF;
    paperColor = 0x6C7C84;
    vertical = true;
}
