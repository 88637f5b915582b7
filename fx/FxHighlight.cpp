/*
 * Shades a picture area as a raised relief in three passes over byte buffers slightly larger than
 * the area. apply first stores in d how far each pixel lies from the rim, then smooths this into a
 * second buffer that replaces d, and last turns the height steps between neighbours into
 * brightness. heightTable and glossTable fill the two lookup tables before the passes start, and
 * Shape answers the distance pass's question about a single column. Only the last pass writes
 * target pixels, after both buffers have been obtained.
 */
#include "FxHighlight.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

constexpr uint8_t kProfiles[FxHighlight::kShapes][FxHighlight::kProfileSize] = {
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120,
     128, 136, 144, 152, 160, 168, 176, 184, 192, 200, 208, 216, 224, 232, 240, 248},
    {0, 24, 46, 70, 92, 116, 140, 162, 186, 210, 232, 255, 255, 255, 255, 255,
     255, 255, 255, 255, 255, 232, 210, 186, 162, 140, 116, 92, 70, 46, 24, 0},
    {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240,
     255, 240, 224, 208, 192, 176, 160, 144, 128, 112, 96, 80, 64, 48, 32, 16},
    {0, 13, 26, 39, 51, 64, 76, 89, 101, 112, 124, 135, 146, 156, 166, 176,
     185, 193, 202, 209, 216, 223, 229, 234, 239, 243, 247, 250, 252, 254, 255, 255},
    {0, 1, 3, 6, 10, 16, 23, 31, 40, 49, 60, 71, 83, 96, 108, 121,
     134, 147, 159, 172, 184, 195, 206, 215, 224, 232, 239, 245, 249, 252, 254, 255},
    {0, 0, 1, 1, 2, 3, 5, 7, 9, 11, 14, 17, 20, 24, 27, 32,
     37, 42, 47, 54, 60, 67, 75, 84, 94, 104, 116, 130, 146, 165, 191, 255},
    {0, 90, 125, 151, 171, 188, 201, 213, 223, 231, 238, 244, 248, 252, 254, 255,
     255, 254, 252, 248, 244, 238, 231, 223, 213, 201, 188, 171, 151, 125, 90, 0},
};

constexpr double kPi = 3.14159265358979323846;
// Has to hold the widest window, 2 * 63 + 1 = 127 columns, so that no two columns of one window
// share a slot.
constexpr int kRing = 128;

// The zero-filled buffer, or none when the memory cannot be had.
std::unique_ptr<uint8_t[]> zeroBuffer(std::size_t size)
{
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]());
}

// One run's view of the shape: which pixels are inside and the distance of
// a column's pixel to the nearest outside one above or below.
struct Shape {
    const uint8_t* mask;  // or none: everything is inside
    int w0, h0;
    bool edge;
    int radius;

    bool inside(int x, int y) const { return !mask || mask[int64_t(y) * w0 + x] >= 128; }

    // Walks up and down from y to the first outside pixel, at most radius rows each way. 255
    // stands for none found; as radius is at most 63, the distance pass always takes it as too
    // far.
    int columnDistance(int n, int y) const
    {
        if (n < 0 || n >= w0)
            return edge ? 0 : 255;
        // The distance pass also asks for rows just above and below the area, which may lie off
        // the picture; they take the state of the nearest picture row.
        const int yc = std::clamp(y, 0, h0 - 1);
        if (!inside(n, yc))
            return 0;
        int up = 255, down = 255;
        for (int j = y - 1; j >= y - radius; --j) {
            // Leaving the picture ends the walk. Without edge the 255 stays, so the border does
            // not count as a rim.
            if (j < 0 || j >= h0) {
                if (edge)
                    up = j < 0 ? y + 1 : std::abs(y - h0 - 1);
                break;
            }
            if (!inside(n, j)) {
                up = y - j;
                break;
            }
        }
        for (int j = y + 1; j <= y + radius; ++j) {
            if (j < 0 || j >= h0) {
                if (edge)
                    down = j < 0 ? std::abs(y) : std::abs(y - h0 - 1);
                break;
            }
            if (!inside(n, j)) {
                down = j - y;
                break;
            }
        }
        return std::min(up, down);
    }
};

int ringSlot(int n)
{
    // n can be negative left of the picture and % keeps the sign, hence the second step: -5 stays
    // -5, then becomes 123.
    return ((n % kRing) + kRing) % kRing;
}

}  // namespace

FxHighlight::FxHighlight()
{
    initParams();
}

const uint8_t* FxHighlight::profile(int n)
{
    return kProfiles[std::clamp(n, 0, kShapes - 1)];
}

void FxHighlight::heightTable(int n, uint8_t table[256])
{
    const uint8_t* s = profile(n);
    for (int i = 0; i < 256; ++i) {
        // i = 12 gives f = 1.5, halfway between s[1] and s[2]; for shape 0 these are 8 and 16, so
        // table[243] becomes 12.
        const float f = float(i) * 0.125f;
        const int i0 = int(f);
        // From i = 248 on, i0 is already the last sample, and without the limit i1 would read past
        // the profile.
        const int i1 = std::min(int(f + 1), kProfileSize - 1);
        const float fr = f - float(i0);
        table[255 - i] = uint8_t(int(float(s[i0]) * (1 - fr) + float(s[i1]) * fr));
    }
}

void FxHighlight::glossTable(int glanz, int metal, uint8_t table[256])
{
    // The added 10 keeps g at 0.1 or more, so the division below never meets 0: glanz 0 gives the
    // exponent 10, 90 gives 1 and 300 about 0.32.
    const float g = float(glanz + 10) * 0.01f;
    const float mf = float(metal) * 0.0078125f + 1;
    const double exponent = 1.0 / double(g);
    for (int j = 0; j < 256; ++j) {
        // With metal 0 the sine's angle runs from -pi/2 to pi/2 and a rises from 0 to 1. With
        // metal 128 mf is 2, so a peaks in the middle and falls back to 0.
        const float a = (std::sin(float(j) * float(kPi) / 255 * mf - 1.5707964f) + 1) * 0.5f;
        table[j] = uint8_t(fx::toInt32(std::pow(double(a), exponent) * 255, 0, 255));
    }
}

// Writes the blue, green and red bytes of the rectangle; where the mask is 0
// they are the source's. The alpha byte is never written.
bool FxHighlight::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                        const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int shape = std::clamp(bevelNr, 0, kShapes - 1);
    const int radius = std::clamp(bevelW, 1, 63);
    const int depthC = std::clamp(depth, 1, 100);
    const int light = std::clamp(envLight, 1, 100);
    const int smoothC = std::clamp(smooth, 0, 100);
    const int gloss = std::clamp(glanz, 0, 300);
    const int incl = std::clamp(inclination, 0, 90) * 255 / 90;
    const int metalC = metal;
    const uint32_t rgb = uint32_t(color);
    const bool edgeC = edge;

    uint8_t heights[256], glossy[256];
    heightTable(shape, heights);
    glossTable(gloss, metalC, glossy);
    const int lr = int((rgb >> 16) & 0xFF), lg = int((rgb >> 8) & 0xFF), lb = int(rgb & 0xFF);
    const double dir = direction * 0.01;
    // Runs from 0.7 at depth 1 down to 0.205 at depth 100, so it can serve as a divisor; a smaller
    // k makes the slopes in the shading steeper.
    const double k = (141 - depthC) * 0.005;
    const int e = 101 - light;
    const int sm = smoothC * 255 / 100;
    // The factor k cancels against the division by k in the shading, so the light's tilt does not
    // depend on depth. At inclination 90 incl is 255 and both parts vanish, as for a light from
    // straight above.
    const double lx = std::sin(kPi * dir / 180) * k * (255 - incl);
    const double ly = -std::cos(kPi * dir / 180) * k * (255 - incl);

    const int left = area.left, top = area.top;
    const int w = area.right - area.left, h = area.bottom - area.top;
    // The shading reads one pixel to the right and one below, and the smoothing two around each of
    // those. With this margin every value the shading reads is smoothed from a full 25 samples.
    const int bw = w + 6, bh = h + 6;
    const std::size_t bufferSize = std::size_t(bw) * std::size_t(bh);
    std::unique_ptr<uint8_t[]> d = zeroBuffer(bufferSize);
    if (!d)
        return false;
    auto at = [bw](int t, int o) { return std::size_t(o + 2) * std::size_t(bw) + std::size_t(t + 2); };

    const bool progress = int64_t(w) * h > 160000;
    // The passes share a scale of 4 * h: the distance pass advances by two a row, the others by
    // one.
    if (progress)
        beginProgress(4 * h);

    // The distance pass: the window minimum over a ring of column distances.
    const Shape shapeOf{mask ? mask->pixels() : nullptr, target.width(), target.height(), edgeC, radius};
    int ring[kRing] = {};
    const int r2 = radius * radius;
    for (int o = -2; o <= h + 3; ++o) {
        const int y = top + o;
        if (progress && o >= 0 && o < h && (o * 100 / h) % 5 == 0)
            stepProgress(2 * o);
        for (int t = -2; t <= w + 3; ++t) {
            const int x = left + t;
            // The first column of a row fills the whole window. Each later one computes only the
            // column entering at x + radius, whose slot is no longer needed by the current window.
            if (t == -2) {
                for (int n = x - radius; n <= x + radius; ++n)
                    ring[ringSlot(n)] = shapeOf.columnDistance(n, y);
            } else {
                ring[ringSlot(x + radius)] = shapeOf.columnDistance(x + radius, y);
            }
            int best = 65535;
            for (int n = x - radius; n <= x + radius; ++n) {
                const int c = ring[ringSlot(n)];
                best = std::min(best, (n - x) * (n - x) + c * c);
            }
            // With radius 10, a nearest outside pixel 3 across and 4 down gives best = 25,
            // distance 5 and the value 1275 / 10 = 127.
            const int value = best > r2 ? 255 : int(std::sqrt(double(best)) * 255) / radius;
            d[at(t, o)] = uint8_t(value);
        }
    }

    // The 5 x 5 smoothing, always divided by 25.
    std::unique_ptr<uint8_t[]> smoothed = zeroBuffer(bufferSize);
    if (!smoothed)
        return false;
    for (int ro = 0; ro < bh; ++ro) {
        if (progress && (ro * 100 / bh) % 5 == 0)
            stepProgress(2 * bh + ro);
        for (int co = 0; co < bw; ++co) {
            int sum = 0;
            for (int j = std::max(ro - 2, 0); j <= std::min(ro + 2, bh - 1); ++j)
                for (int i = std::max(co - 2, 0); i <= std::min(co + 2, bw - 1); ++i)
                    sum += d[std::size_t(j) * std::size_t(bw) + std::size_t(i)];
            const int avg = sum / 25;
            const int self = d[std::size_t(ro) * std::size_t(bw) + std::size_t(co)];
            // sm = 255 takes the mean alone and 0 the pixel alone. At smooth 50 sm is 127, and a
            // mean of 100 with a pixel of 200 gives 38300 / 255 = 150.
            smoothed[std::size_t(ro) * std::size_t(bw) + std::size_t(co)] =
                uint8_t((avg * sm + (255 - sm) * self) / 255);
        }
    }
    // The means needed unsmoothed neighbours, so the result takes the place of d only after the
    // whole pass.
    d = std::move(smoothed);

    // The shading.
    const int p = ((e + 50) * 128) / 100;
    const int64_t w0 = target.width();
    for (int o = 0; o < h; ++o) {
        const int y = top + o;
        if (progress && (o * 100 / h) % 5 == 0)
            stepProgress(3 * h + o);
        const uint8_t* in = source.pixels() + 4 * (y * w0 + left);
        uint8_t* out = target.pixels() + 4 * (y * w0 + left);
        const uint8_t* m = mask ? mask->pixels() + y * w0 + left : nullptr;
        for (int t = 0; t < w; ++t, in += 4, out += 4) {
            // Only a mask byte of 0 keeps the source. Bytes 1..127 are shaded in full, although
            // the distance pass counts them as outside.
            if (m && m[t] == 0) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                continue;
            }
            // The 255 - d undoes the reversed order of heightTable, so p0 is the profile at d / 8.
            const int p0 = heights[255 - d[at(t, o)]];
            const int dx = heights[255 - d[at(t + 1, o)]] - p0;
            const int dy = heights[255 - d[at(t, o + 1)]] - p0;
            const double l = dx / k + lx;
            const double mm = dy / k + ly;
            // On level ground with inclination 0 the root is 255 * k, so shade is 255 - 133.875,
            // cut to 121, whatever the direction and depth. With p = 129 this makes q 239.
            const int shade = std::max(fx::toInt32(255 - std::sqrt(l * l + mm * mm) * 0.525 / k), 0);
            int q = shade * 255 / p;
            // Above 255 the gloss curve sets the brightening, giving q at most 510. The raw q can
            // reach 1000 at p = 65, hence the limit to the table's last index.
            if (q > 255)
                q = glossy[std::min(q, 511) - 256] + 255;
            // Under a white light q = 255 leaves the channel as it is, 239 lowers it by 16 and 510
            // raises it by 255. A weaker light channel darkens even at q = 255.
            out[2] = uint8_t(std::clamp(in[2] + lr * q / 255 - 255, 0, 255));
            out[1] = uint8_t(std::clamp(in[1] + lg * q / 255 - 255, 0, 255));
            out[0] = uint8_t(std::clamp(in[0] + lb * q / 255 - 255, 0, 255));
        }
    }
    return true;
}

void FxHighlight::exportParams(GParamSet& params) const
{
    params.setInt("Direction", direction);
    params.setInt("BevelW", bevelW);
    params.setInt("Depth", depth);
    params.setInt("EnvLight", envLight);
    params.setInt("Smooth", smooth);
    params.setInt("Glanz", glanz);
    params.setInt("Inclination", inclination);
    params.setInt("Metal", metal);
    params.setInt("Color", color);
    params.setInt("BevelNr", bevelNr);
    params.setBool("Edge", edge);
    params.setBool("Userdefined", userdefined);
}

void FxHighlight::importParams(const GParamSet& params)
{
    params.getInt("Direction", direction);
    params.getInt("BevelW", bevelW);
    params.getInt("Depth", depth);
    params.getInt("EnvLight", envLight);
    params.getInt("Smooth", smooth);
    params.getInt("Glanz", glanz);
    params.getInt("Inclination", inclination);
    params.getInt("Metal", metal);
    params.getInt("Color", color);
    params.getInt("BevelNr", bevelNr);
    params.getBool("Edge", edge);
    params.getBool("Userdefined", userdefined);
}

// Repeats the initial values given in the class definition, so the two have to be changed
// together.
void FxHighlight::setDefaults()
{
    direction = 0;
    bevelW = 10;
    depth = 75;
    envLight = 50;
    smooth = 100;
    glanz = 100;
    inclination = 0;
    metal = 0;
    color = 0xFFFFFF;
    bevelNr = 0;
    edge = true;
    userdefined = true;
    presetName.clear();
}
