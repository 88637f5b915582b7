/*
 * Repaints a picture as brush strokes on a background and then presses a paper texture into it.
 * apply fetches its own copies of the two maps, fills the background, stamps strokes on a shifted
 * grid and finally blends with the source through the mask. New maps reach it through m_mapLock
 * and two changed flags. The integer parameters travel as one ordered list, used alike by
 * parameter sets, defaults and preset files; whoever changes the map names must call reloadMaps
 * afterwards.
 */
#include "FxVelvano.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "GByteOrder.h"
#include "GDirScan.h"
#include "GException.h"
#include "GFileStream.h"
#include "GSeededNoise.h"
#include "PixUtil.h"
#include "PlatFileInfo.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint8_t kMagic[4] = {'V', 'L', 'V', 'O'};
// File layout: 4 bytes of magic, two name fields of 260 bytes (4 + 260 = 264, 264 + 260 = 524),
// then 27 integers of 4 bytes, ending at 632.
constexpr int kBrushOffset = 4;
constexpr int kPaperOffset = 264;
constexpr int kIntsOffset = 524;

// List position of preset number n.
constexpr int kPresetPositions[26] = {0,  2,  1,  3,  4,  6,  5,  7,  8,  9,  11, 12, 10,
                                      14, 13, 15, 16, 17, 19, 18, 20, 21, 22, 23, 25, 24};

int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Noise positions wrap at 32 bits on purpose.
int wrap(uint32_t v)
{
    return int(v);
}

GString nameField(const uint8_t* field)
{
    int length = 0;
    // The length limit comes first, so a field without a closing zero is not read past its end.
    while (length < FxVelvano::kMaxNameLength && field[length] != 0)
        ++length;
    GString name;
    name.assign(field, length);
    return name;
}

// ASCII letters compared as lower case; equal names then by their bytes,
// so the order never depends on the folder's listing order.
bool caseBlindLess(const GString& a, const GString& b)
{
    const int n = std::min(a.length(), b.length());
    for (int i = 0; i < n; ++i) {
        int ca = uint8_t(a.data()[i]), cb = uint8_t(b.data()[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return ca < cb;
    }
    // On a common beginning the shorter name comes first.
    if (a.length() != b.length())
        return a.length() < b.length();
    // Reached for names that differ in case at most: "A" (65) sorts before "a" (97).
    return std::memcmp(a.data(), b.data(), std::size_t(n)) < 0;
}

struct Vec3 {
    double x, y, z;
};

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The limited copies of the parameters one run uses.
struct Params {
    // apply fills this struct by position, so the fields must keep the order of its braced list;
    // two swapped integers would still compile.
    int density, bgType, bgColor, brushType, relief, brushColor;
    int minSize, maxSize, sizeType, sizeVar;
    int minOrient, maxOrient, orientType, orientVar;
    int minTransp, maxTransp, transpType, transpVar;
    int hVar, sVar, bVar, placeVert, placeHorz, placeType, paperRelief, paperThreshold;
};

// One run over the picture.
struct Run {
    // Holds references and raw pointers without owning them, so a Run must not outlive the apply
    // call that built it.
    const Params& p;
    const GSeededNoise& noise;
    const CharMap& brush;
    int W, H;
    const uint8_t* src;  // blue, green, red, alpha a pixel
    uint8_t* dst;
    // Both ends belong to the box.
    int minX, minY, maxX, maxY;  // the painted box

    // The brush byte the running values point at; inside tells whether the
    // point lies on the brush.
    int brushValue(float pu, float pv, float pw, bool& inside) const
    {
        inside = false;
        if (pw == 0)
            return 0;
        // Tested in floating point first: pw near 0 sends the quotients far
        // outside any integer.
        const float bx = float(brush.width()) * pu / pw;
        // pu / pw and pv / pw are the fractions along the two brush edges, so 0.5 on a brush 40
        // wide gives column 20.
        const float by = float(brush.height()) * pv / pw;
        // The lower limit is -1 because the conversion to int truncates toward zero: -0.4 still
        // means column 0. A NaN fails the comparisons and is turned away as well.
        if (!(bx > -1.0f && bx < float(brush.width()) && by > -1.0f && by < float(brush.height())))
            return 0;
        inside = true;
        return brush.at(int(bx), int(by));
    }

    // The mean of 3 x 3 source pixels. It reads src, not dst, so strokes already painted do not
    // tint later ones.
    void meanColour(int x, int y, int m[3]) const
    {
        x = clampInt(x, 0, W - 1);
        y = clampInt(y, 0, H - 1);
        int sum[3] = {0, 0, 0};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // Neighbours beyond the border repeat the border pixel, which keeps the divisor at
                // 9: in the corner, pixel (0, 0) counts four times.
                const uint8_t* s = src + (int64_t(clampInt(y + dy, 0, H - 1)) * W + clampInt(x + dx, 0, W - 1)) * 4;
                for (int k = 0; k < 3; ++k)
                    sum[k] += s[k];
            }
        for (int k = 0; k < 3; ++k)
            m[k] = sum[k] / 9;
    }

    // Paints one stroke: the brush square is turned, enclosed in an upright box of S x S pixels
    // centred on x, y, and the box is walked pixel by pixel, looking up the brush byte that falls
    // there. c is the colour, t the transparency from 0 (opaque) to 255.
    void stamp(int size, double angle, int t, int x, int y, const int c[3]) const
    {
        if (brush.isEmpty() || size == 0)
            return;
        const double phi = angle * kPi / 180;
        const double e = size * 0.5;
        double cx[4] = {-e, e, e, -e}, cy[4] = {-e, -e, e, e};
        // The corners are turned about the middle of the square through their polar form. Size 20
        // at 45 degrees spreads them from -4.14 to 24.14.
        for (int k = 0; k < 4; ++k) {
            const double r = std::sqrt(cx[k] * cx[k] + cy[k] * cy[k]);
            const double theta = std::atan2(cy[k], cx[k]);
            cx[k] = r * std::cos(theta - phi) + e;
            cy[k] = r * std::sin(theta - phi) + e;
        }
        // Moves the corners to the box origin. In that example ox is -4, the far corner lands at
        // 28.14 and S becomes 29.
        const int ox = int(*std::min_element(cx, cx + 4));
        const int oy = int(*std::min_element(cy, cy + 4));
        for (int k = 0; k < 4; ++k) {
            cx[k] -= ox;
            cy[k] -= oy;
        }
        const int S = std::max(int(*std::max_element(cx, cx + 4)) + 1, int(*std::max_element(cy, cy + 4)) + 1);
        const int half = S / 2;
        // Strokes that cannot touch the painted box end here, before the costly part.
        if (x + half < minX || x - half > maxX || y + half < minY || y - half > maxY)
            return;
        const int x0 = x - half, y0 = y - half;
        // A is corner 0, B and D the edges to corners 1 and 3. The cross products invert the
        // mapping: for a point (x, y, 1) the products with u, v and w give pu, pv and pw, and the
        // quotients are its fractions along B and D. Reversing one product would flip a sign and
        // put the points off the brush.
        const Vec3 A{cx[0], cy[0], 1};
        const Vec3 B{cx[1] - cx[0], cy[1] - cy[0], 0};
        const Vec3 D{cx[3] - cx[0], cy[3] - cy[0], 0};
        const Vec3 u = cross(A, D), v = cross(B, A), w = cross(D, B);
        const float Ux = float(u.x), Uy = float(u.y), Uz = float(u.z);
        const float Vx = float(v.x), Vy = float(v.y), Vz = float(v.z);
        const float Tx = float(w.x), Ty = float(w.y), Tz = float(w.z);
        const int o = 255 - t;
        // Relief 1, 2 and 3 give the divisors 3, 2 and 1, so a higher relief is stronger; 0
        // switches it off. The limit 0..3 set in apply keeps the divisor from reaching 0 by
        // another way.
        const int div = p.relief == 0 ? 0 : 4 - p.relief;
        for (int j = 0; j < S; ++j) {
            const int yy = y0 + j;
            if (yy < minY || yy > maxY)
                continue;
            float pu = float(j) * Uy + Uz, pv = float(j) * Vy + Vz, pw = float(j) * Ty + Tz;
            // The q values follow the point one row down and one column right of the p values;
            // relief compares the two.
            float qu = (float(j + 1) * Uy + Ux) + Uz, qv = (float(j + 1) * Vy + Vx) + Vz,
                  qw = (float(j + 1) * Ty + Tx) + Tz;
            for (int i = 0; i < S; ++i) {
                const int xx = x0 + i;
                // The sums advance before the column test: a column left of the box must still
                // move them on, or the later ones would read the wrong part of the brush.
                pu += Ux;
                pv += Vx;
                pw += Tx;
                qu += Ux;
                qv += Vx;
                qw += Tx;
                if (xx < minX || xx > maxX)
                    continue;
                uint8_t* d = dst + (int64_t(yy) * W + xx) * 4;
                bool inside = false;
                const int b1 = brushValue(pu, pv, pw, inside);
                if (div == 0) {
                    // The brush byte scaled by the opacity: 128 at opacity 255 weighs 128, at
                    // opacity 127 it weighs 63.
                    const int wgt = b1 * o / 255;
                    // Blends over what earlier strokes left in dst, so the order of the grid shows
                    // in the result.
                    for (int k = 0; k < 3; ++k)
                        d[k] = uint8_t(((255 - wgt) * d[k] + c[k] * wgt) / 255);
                    continue;
                }
                bool inside2 = false;
                const int b2 = brushValue(qu, qv, qw, inside2);
                // The slope of the brush darkens or lightens the colour: b1 = 200, b2 = 140 and
                // div = 2 take 30 off the channels. Where the neighbour lies off the brush, b1
                // alone counts, as if the outside were 0.
                const int g = inside2 ? (b1 - b2) / div : b1 / div;
                const int wgt = b1 * o / 255;
                for (int k = 0; k < 3; ++k)
                    d[k] = uint8_t((clampInt(c[k] - g, 0, 255) * wgt + (255 - wgt) * d[k]) / 255);
            }
        }
    }
};

}  // namespace

// Entry i names the member at entry i of intMembers, and setDefaults lists its numbers in the same
// order. Preset files store the values by position without keys, so reordering the lists, even
// consistently, would give old files another meaning.
const char* const FxVelvano::kIntKeys[kInts] = {
    "UserDefined", "BrushDensity", "BgType",     "BgColor",    "BrushType",   "BrushRelief", "BrushColor",
    "MinSize",     "MaxSize",      "SizeType",   "SizeVar",    "MinOrient",   "MaxOrient",   "OrientType",
    "OrientVar",   "MinTransp",    "MaxTransp",  "TranspType", "TranspVar",   "ColorHVar",   "ColorSVar",
    "ColorBVar",   "PlaceVert",    "PlaceHorz",  "PlaceType",  "PaperRelief", "PaperThreshold"};

// The folder is fixed at construction; a later change of the current directory does not move it.
FxVelvano::FxVelvano() : m_effectFolder(getCurrentDir() + "fx/")
{
    fillPresetList();
    initParams();
}

FxVelvano::~FxVelvano() = default;

std::array<int*, FxVelvano::kInts> FxVelvano::intMembers()
{
    return {&userDefined, &brushDensity, &bgType,     &bgColor,    &brushType,   &brushRelief, &brushColor,
            &minSize,     &maxSize,      &sizeType,   &sizeVar,    &minOrient,   &maxOrient,   &orientType,
            &orientVar,   &minTransp,    &maxTransp,  &transpType, &transpVar,   &colorHVar,   &colorSVar,
            &colorBVar,   &placeVert,    &placeHorz,  &placeType,  &paperRelief, &paperThreshold};
}

std::array<const int*, FxVelvano::kInts> FxVelvano::intMembers() const
{
    // The cast merely lets both versions share one list; the pointers go out as const again.
    const std::array<int*, kInts> members = const_cast<FxVelvano*>(this)->intMembers();
    std::array<const int*, kInts> out{};
    std::copy(members.begin(), members.end(), out.begin());
    return out;
}

void FxVelvano::exportParams(GParamSet& params) const
{
    params.setString("Brush", brush);
    params.setString("Paper", paper);
    const std::array<const int*, kInts> members = intMembers();
    for (int i = 0; i < kInts; ++i)
        params.setInt(kIntKeys[i], *members[std::size_t(i)]);
}

void FxVelvano::importParams(const GParamSet& params)
{
    params.getString("Brush", brush);
    params.getString("Paper", paper);
    const std::array<int*, kInts> members = intMembers();
    for (int i = 0; i < kInts; ++i)
        params.getInt(kIntKeys[i], *members[std::size_t(i)]);
    // The names may have changed, and without new maps apply would go on painting with the former
    // ones.
    reloadMaps();
}

void FxVelvano::setDefaults()
{
    brush = "t_brush2.bmp";
    paper = "canvas.bmp";
    // By position as in kIntKeys: the 33 is BrushDensity, which gives a grid of 43 - 33 = 10
    // pixels.
    const int defaults[kInts] = {1, 33, 0, 0xFFFFFF, 0, 0, 0, 18, 24, 0, 0, 0, 120, 2,
                                 20, 0, 0, 0, 0, 0, 0, 0, 80, 80, 0, 50, 0};
    const std::array<int*, kInts> members = intMembers();
    for (int i = 0; i < kInts; ++i)
        *members[std::size_t(i)] = defaults[i];
    reloadMaps();
}

void FxVelvano::setBrushMap(std::unique_ptr<CharMap> map)
{
    // apply takes its copy under the same lock, so it sees the map and its flag change together. A
    // null map is allowed: apply then returns without painting.
    std::lock_guard<std::mutex> lock(m_mapLock);
    m_brush = std::move(map);
    m_brushChanged = true;
}

void FxVelvano::setPaperMap(std::unique_ptr<CharMap> map)
{
    std::lock_guard<std::mutex> lock(m_mapLock);
    m_paper = std::move(map);
    m_paperChanged = true;
}

void FxVelvano::reloadMaps()
{
    // The map is built before setBrushMap takes the lock, so loading does not hold up a run that
    // is fetching its copies.
    setBrushMap(std::make_unique<CharMap>(brush, CharMap::Brush, m_effectFolder));
    setPaperMap(std::make_unique<CharMap>(paper, CharMap::Paper, m_effectFolder));
}

int FxVelvano::sourceValue(int type, int x, int y, int w, int h, int m0, int m1, int m2, const GSeededNoise& noise)
{
    // apply may have shifted the stroke centre out of the picture, so the point is brought back
    // first.
    x = clampInt(x, 0, w - 1);
    y = clampInt(y, 0, h - 1);
    int v = 0;
    const int cx = w / 2, cy = h / 2;
    switch (type) {
    case 0: v = int(noise.value(256, wrap(uint32_t(x) * uint32_t(y)))); break;
    case 1: v = std::max({m0, m1, m2}); break;
    case 2:
    case 3: {
        float hue = 0, s = 0, value = 0;
        rgbToHsv(float(m0) / 255, float(m1) / 255, float(m2) / 255, hue, s, value);
        v = type == 2 ? int(255 * hue / 360) : int(255 * s);
        break;
    }
    // The end value is not quite reached: the last row of 100 gives 99 * 255 / 100 = 252.
    case 4: v = y * 255 / h; break;
    case 5: v = x * 255 / w; break;
    case 6: {
        const double dmax = std::sqrt(double(cx) * cx + double(cy) * cy);
        const double d = std::sqrt(double(cx - x) * (cx - x) + double(cy - y) * (cy - y));
        // The distance from the centre in relation to that of the corner (0, 0), which gives 255.
        // A picture of one pixel has dmax 0 and would divide by it.
        v = dmax == 0 ? 0 : int(255 * d / dmax);
        break;
    }
    // atan2 runs from -pi to pi; adding pi moves it to 0..2 pi before scaling.
    case 7: v = int((std::atan2(double(cy - y), double(cx - x)) + kPi) * 255 / (2 * kPi)); break;
    case 8: v = m0; break;
    case 9: v = m1; break;
    case 10: v = m2; break;
    case 11: v = (m0 + m1 + m2) / 3; break;
    default: break;
    }
    return v & 255;
}

int FxVelvano::spread(int v, int range, uint32_t position, const GSeededNoise& noise)
{
    if (range == 0)
        return v;
    // Half of the range is taken off after the noise is added, so that the value can move both
    // ways: range 20 subtracts (20 * 256 / 100) / 2 = 25.
    return clampInt(v + int(noise.value(unsigned(range), wrap(position))) - (range * 256 / 100) / 2, 0, 255);
}

void FxVelvano::spreadColour(int c[3], int x, int y, int w, int hVar, int sVar, int bVar, const GSeededNoise& noise)
{
    // Returning here spares an unchanged colour the rounding of a trip through HSV.
    if (hVar == 0 && sVar == 0 && bVar == 0)
        return;
    const uint32_t k = uint32_t(c[0] + c[1] + c[2]);
    const uint32_t ux = uint32_t(x), uy = uint32_t(y), uw = uint32_t(w);
    float h = 0, s = 0, v = 0;
    rgbToHsv(float(c[0]) / 255, float(c[1]) / 255, float(c[2]) / 255, h, s, v);
    // The noise position is made of the colour sum and the coordinates, not of a running count,
    // and the three draws mix them differently. The + 1 keeps the requested range above 0.
    unsigned n = noise.value(unsigned(hVar + 1), wrap(k + ux + uy * uw));
    const float f = float(n) / 255;
    // Bit 256 of the noise picks the direction. With n = 51 it is clear and f is 0.2, so hue 30
    // falls by 71.8 to -41.8 and wraps to 317.2.
    h = (n & 256) ? h + 359 * f : h - 359 * f;
    if (h < 0)
        h += 359;
    else if (h > 359)
        h -= 359;
    // A grey has no meaningful hue; raising its saturation would bring in an arbitrary colour, so
    // greys stay grey.
    if (s != 0) {
        n = noise.value(unsigned(sVar + 1), wrap(k + ux - uy * uw));
        s = (n & 256) ? s + float(n) / 255 : s - float(n) / 255;
        s = std::clamp(s, 0.0f, 1.0f);
    }
    n = noise.value(unsigned(bVar + 1), wrap(k + ux * uw - uy));
    v = (n & 256) ? v + float(n) / 255 : v - float(n) / 255;
    v = std::clamp(v, 0.0f, 1.0f);
    float r = 0, g = 0, b = 0;
    hsvToRgb(h, s, v, r, g, b);
    const uint32_t packed = packColor(r, g, b);
    c[0] = int(packed & 255);
    c[1] = int(packed >> 8 & 255);
    c[2] = int(packed >> 16 & 255);
}

bool FxVelvano::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                      const PixChannel* mask)
{
    // applyArea serves as a check of the arguments; the area it reports is not used, as the run
    // sets its own bounds below.
    ClipRect unused;
    if (!fx::applyArea(rect, target, source, mask, unused))
        return false;
    const int W = target.width(), H = target.height();
    {
        // The lock covers the copying, not the painting. A map set during a run is therefore
        // picked up by the next one.
        std::lock_guard<std::mutex> lock(m_mapLock);
        try {
            if (m_brushChanged) {
                m_workBrush.reset(m_brush ? new CharMap(*m_brush) : nullptr);
                // Cleared after the copy: if the allocation throws, the flag stays set and the
                // next run tries again.
                m_brushChanged = false;
            }
            if (m_paperChanged) {
                m_workPaper.reset(m_paper ? new CharMap(*m_paper) : nullptr);
                m_paperChanged = false;
            }
        } catch (const std::bad_alloc&) {
            return true;
        }
        // Without both maps the target is left as it is, and the result is still true.
        if (!m_workBrush || !m_workPaper)
            return true;
    }
    if (W <= 0 || H <= 0)
        return true;

    // Works on limited copies and leaves the members as stored. The density limit of 40 matters
    // most: it keeps the grid step 43 - density at 3 or more, so the divisions by it hold. The
    // type fields pass unlimited, since unknown values have a branch of their own.
    const Params p{clampInt(brushDensity, 1, 40), bgType, bgColor, brushType, clampInt(brushRelief, 0, 3),
                   brushColor, clampInt(minSize, 1, 100), clampInt(maxSize, 1, 100), sizeType,
                   clampInt(sizeVar, 0, 98), minOrient, maxOrient, orientType, clampInt(orientVar, 0, 100),
                   clampInt(minTransp, 0, 100), clampInt(maxTransp, 0, 100), transpType,
                   clampInt(transpVar, 0, 100), clampInt(colorHVar, 0, 255), clampInt(colorSVar, 0, 255),
                   clampInt(colorBVar, 0, 255), clampInt(placeVert, 0, 100), clampInt(placeHorz, 0, 100),
                   placeType, clampInt(paperRelief, 0, 255), paperThreshold};
    const GSeededNoise noise(kSeed);

    // right and bottom name the last column and row and the loops include them; a rect.right of W
    // becomes W - 1.
    const int left = clampInt(rect.left, 0, W - 1), right = clampInt(rect.right, 0, W - 1);
    const int top = clampInt(rect.top, 0, H - 1), bottom = clampInt(rect.bottom, 0, H - 1);
    const std::size_t bytes = std::size_t(W) * std::size_t(H) * 4;
    const uint8_t* src = source.pixels();
    std::vector<uint8_t> copy;
    // When source and target share their pixels, painting would spoil the colours that later
    // strokes and the final blend still read, so the source is copied first.
    if (src == target.pixels()) {
        copy.assign(src, src + bytes);
        src = copy.data();
    }
    uint8_t* dst = target.pixels();
    const uint8_t* m = mask ? mask->pixels() : nullptr;
    // Lowest byte first, which matches the blue, green, red order of the pixels.
    const uint8_t paperColour[3] = {uint8_t(p.bgColor), uint8_t(p.bgColor >> 8), uint8_t(p.bgColor >> 16)};

    // Background and the painted box.
    int minX = right, maxX = left, minY = bottom, maxY = top;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const int64_t i = int64_t(y) * W + x;
            // Skipped pixels keep what the target held and do not widen the box.
            if ((m && !m[i]) || (p.bgType != 0 && p.bgType != 1))
                continue;
            for (int k = 0; k < 3; ++k)
                dst[i * 4 + k] = p.bgType == 0 ? paperColour[k] : src[i * 4 + k];
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }

    if (minX <= maxX) {
        // Strokes cover the whole box, masked pixels included; the last pass puts the source back
        // where the mask is 0.
        const Run run{p, noise, *m_workBrush, W, H, src, dst, minX, minY, maxX, maxY};
        // The grid step in pixels: density 40 gives 3, density 1 gives 42. The + 1 below covers
        // the partial cell at the right and bottom border.
        const int a = 43 - p.density;
        const int C = W / a + 1, R = H / a + 1;
        // How many cells outside the box a stroke can start and still reach in, from the diagonal
        // of the largest brush: size 24 gives 34 pixels, or 3 cells of 10. The further cell added
        // below leaves room for the shift.
        const int margin = int(std::sqrt(2.0) * std::max(p.minSize, p.maxSize) + 1) / a;
        const int gx0 = clampInt(minX / a - margin - 1, 0, C - 1), gx1 = clampInt(maxX / a + margin + 1, 0, C - 1);
        const int gy0 = clampInt(minY / a - margin - 1, 0, R - 1), gy1 = clampInt(maxY / a + margin + 1, 0, R - 1);
        // Small boxes run without progress reports: 300 x 300 is not above the limit, 301 x 301
        // is.
        const bool progress = int64_t(maxX - minX) * (maxY - minY) > 90000;
        if (progress)
            beginProgress(gy1 - gy0 + 1);
        const uint32_t uw = uint32_t(W);
        for (int gy = gy0; gy <= gy1; ++gy) {
            if (progress)
                stepProgress(gy - gy0);
            for (int gx = gx0; gx <= gx1; ++gx) {
                // The centre is clamped into the picture for good.
                int x = clampInt(gx * a + a / 2, 0, W - 1), y = clampInt(gy * a + a / 2, 0, H - 1);
                int mc[3];
                // Taken before the shift, so a stroke carries the colour of its grid place to
                // where it lands.
                run.meanColour(x, y, mc);
                const int v = sourceValue(p.placeType, x, y, W, H, mc[0], mc[1], mc[2], noise);
                // At most half a grid step either way. With a step of 10, v = 0 gives -5 and v =
                // 255 gives 4; a placeHorz of 80 then reduces these to -4 and 3.
                const int off = ((v - 128) * ((43 - p.density) / 2)) / 128;
                if (p.placeHorz != 0)
                    x += off * p.placeHorz / 100;
                if (p.placeVert != 0)
                    y += off * p.placeVert / 100;
                const int vs = sourceValue(p.sizeType, x, y, W, H, mc[0], mc[1], mc[2], noise);
                const int vo = sourceValue(p.orientType, x, y, W, H, mc[0], mc[1], mc[2], noise);
                const int vt = sourceValue(p.transpType, x, y, W, H, mc[0], mc[1], mc[2], noise);
                const uint32_t k = uint32_t(mc[0] + mc[1] + mc[2]);
                const uint32_t ux = uint32_t(x), uy = uint32_t(y);
                // Separate factors and coordinate mixes give size, angle and transparency
                // different noise positions, so they need not vary together. The unsigned
                // arithmetic may wrap.
                const int s1 = spread(vs, p.sizeVar, (k + ux + uy * uw) * 28475u, noise);
                const int s2 = spread(vo, p.orientVar, (k + ux * uw + uy) * 1897u, noise);
                const int s3 = spread(vt, p.transpVar, (k + ux * uw - 2u * uy) * 35322u, noise);
                // The spread value picks a point between the limits: 18 to 24 with s1 = 128 gives
                // 6 * 128 / 255 + 18 = 21. A maximum below the minimum works too, running the
                // other way. The angle follows the same scheme: 0 to 120 with s2 = 128 gives 60
                // degrees.
                const int size = (p.maxSize - p.minSize) * s1 / 255 + p.minSize;
                // The stored angles are not limited: 64 bits keep the product.
                const int64_t angle = int64_t(s2 * 359 / 255) * (int64_t(p.maxOrient) - p.minOrient) / 359 + p.minOrient;
                // Percent to bytes: 50 becomes 127.
                const int A = p.minTransp * 255 / 100, B = p.maxTransp * 255 / 100;
                const int t = A + (B - A) * s3 / 255;
                int c[3] = {mc[0], mc[1], mc[2]};
                // The fixed colour replaces the picture's colour this late because the values
                // above are derived from mc.
                if (p.brushType == 1) {
                    c[0] = p.brushColor & 255;
                    c[1] = p.brushColor >> 8 & 255;
                    c[2] = p.brushColor >> 16 & 255;
                }
                spreadColour(c, x, y, W, p.hVar, p.sVar, p.bVar, noise);
                run.stamp(size, double(angle), t, x, y, c);
            }
        }
    }

    // The paper pass, blended with the source through the mask.
    const CharMap& paperMap = *m_workPaper;
    // With relief and threshold both 0 the paper would change nothing, so its lookups are left
    // out.
    const bool pressPaper = !paperMap.isEmpty() && (p.paperRelief != 0 || p.paperThreshold != 0);
    // Each pixel on its own: the rows over every core.
    gh::forRows(top, bottom + 1, [&](int y) {
        for (int x = left; x <= right; ++x) {
            const int64_t i = int64_t(y) * W + x;
            const int g = m ? m[i] : 255;
            uint8_t* d = dst + i * 4;
            const uint8_t* s = src + i * 4;
            int dk[3] = {d[0], d[1], d[2]};
            if (pressPaper) {
                // The modulus tiles the paper from the picture's origin, not from the rectangle,
                // so neighbouring areas join. An empty map would divide by zero; pressPaper rules
                // it out.
                const int pv = paperMap.at(x % paperMap.width(), y % paperMap.height());
                if (pv >= p.paperThreshold) {
                    // 128 is the neutral paper height: at relief 50, a height of 200 brightens by
                    // 72 * 50 / 255 = 14.
                    for (int k = 0; k < 3; ++k)
                        dk[k] = clampInt(dk[k] + (pv - 128) * p.paperRelief / 255, 0, 255);
                } else {
                    // Paper below the threshold takes no paint and shows the background colour.
                    for (int k = 0; k < 3; ++k)
                        dk[k] = paperColour[k];
                }
            }
            // Mask 0 restores the source exactly and 255 keeps the painted value. The fourth byte,
            // alpha, is not written.
            for (int k = 0; k < 3; ++k)
                d[k] = uint8_t((dk[k] * g + (255 - g) * s[k]) / 255);
        }
    });
    return true;
}

bool FxVelvano::validPresetName(const GString& name)
{
    // A name must be one plain entry of the preset folder, so ".." and "a/b" are refused. Names
    // with a leading dot would not show up in fillPresetList either.
    if (name.isEmpty() || name.data()[0] == '.')
        return false;
    for (int i = 0; i < name.length(); ++i)
        if (name.data()[i] == '/' || name.data()[i] == '\0')
            return false;
    return true;
}

bool FxVelvano::decodePreset(const uint8_t* data, std::size_t size, PresetValues& values)
{
    // The size is tested first because the fixed offsets below rely on it. Longer data is accepted
    // and its tail ignored; on failure values stays untouched.
    if (size < std::size_t(kPresetSize) || std::memcmp(data, kMagic, 4) != 0)
        return false;
    values.brush = nameField(data + kBrushOffset);
    values.paper = nameField(data + kPaperOffset);
    for (int i = 0; i < kInts; ++i)
        values.ints[std::size_t(i)] = int32_t(gbytes::getLE32(data + kIntsOffset + 4 * i));
    return true;
}

std::array<uint8_t, FxVelvano::kPresetSize> FxVelvano::encodePreset(const PresetValues& values)
{
    // Starts zeroed, so the unused rest of a name field ends the name when nameField reads it
    // back.
    std::array<uint8_t, kPresetSize> bytes{};
    std::memcpy(bytes.data(), kMagic, 4);
    std::memcpy(bytes.data() + kBrushOffset, values.brush.data(),
                std::size_t(std::min(values.brush.length(), kMaxNameLength)));
    std::memcpy(bytes.data() + kPaperOffset, values.paper.data(),
                std::size_t(std::min(values.paper.length(), kMaxNameLength)));
    for (int i = 0; i < kInts; ++i)
        gbytes::putLE32(bytes.data() + kIntsOffset + 4 * i, uint32_t(values.ints[std::size_t(i)]));
    return bytes;
}

FxVelvano::PresetValues FxVelvano::presetValues() const
{
    PresetValues values;
    values.brush = brush;
    values.paper = paper;
    const std::array<const int*, kInts> members = intMembers();
    for (int i = 0; i < kInts; ++i)
        values.ints[std::size_t(i)] = *members[std::size_t(i)];
    return values;
}

// Sets the members alone; the maps still belong to the old names until reloadMaps runs, as
// choosePreset does.
void FxVelvano::takePresetValues(const PresetValues& values)
{
    brush = values.brush;
    paper = values.paper;
    const std::array<int*, kInts> members = intMembers();
    for (int i = 0; i < kInts; ++i)
        *members[std::size_t(i)] = values.ints[std::size_t(i)];
}

bool FxVelvano::readPreset(const GString& name)
{
    if (!validPresetName(name))
        return false;
    uint8_t bytes[kPresetSize];
    int got = 0;
    try {
        GFileStream in(presetFolder() + name, GFileStream::OpenExisting, GStream::AccessRead);
        // A short file needs no test here: decodePreset refuses a count below kPresetSize.
        got = in.read(bytes, kPresetSize);
    } catch (const GExFileStreamError&) {
        return false;
    }
    PresetValues values;
    // The sign is tested before the conversion, as -1 would become a huge size and pass the length
    // check.
    if (got < 0 || !decodePreset(bytes, std::size_t(got), values))
        return false;
    takePresetValues(values);
    return true;
}

bool FxVelvano::writePreset(const GString& name)
{
    // Names too long for their field are refused here; encodePreset would cut them and the preset
    // would point to another file.
    if (brush.isEmpty() || paper.isEmpty() || brush.length() > kMaxNameLength || paper.length() > kMaxNameLength ||
        !validPresetName(name))
        return false;
    // Set before the values are gathered, so the file carries it.
    userDefined = 1;
    const std::array<uint8_t, kPresetSize> bytes = encodePreset(presetValues());
    return plat::replaceFileContent((presetFolder() + name).c_str(), bytes.data(), bytes.size());
}

void FxVelvano::fillPresetList()
{
    // Emptied first, so a missing folder leaves no stale names. The selection indices are not
    // adjusted here; savePreset and deletePreset set them after the refill.
    m_presets.clear();
    const GString folder = presetFolder();
    if (!dirExists(folder))
        return;
    for (GDirScan scan(folder + "*", true); scan.hasEntry(); scan.findNext()) {
        const GString entry = scan.fileName();
        if (!entry.isEmpty() && entry.data()[0] != '.' && !scan.isDirectory())
            m_presets.push_back(entry);
    }
    // loadPreset turns its number into a position in this order.
    std::sort(m_presets.begin(), m_presets.end(), caseBlindLess);
}

void FxVelvano::choosePreset(int index)
{
    // An index outside the list becomes -1. The empty name passed below is then refused by
    // readPreset, so the parameters stay while the maps and the panel are still refreshed.
    m_selected = index >= 0 && std::size_t(index) < m_presets.size() ? index : -1;
    m_current = m_selected;
    readPreset(m_selected >= 0 ? m_presets[std::size_t(m_selected)] : GString());
    reloadMaps();
    updatePanel();
    paramsChanged();
}

void FxVelvano::loadPreset(int n)
{
    if (n < 0 || n > 25)
        return;
    const int position = kPresetPositions[n];
    choosePreset(position);
    // choosePreset sets m_current to -1 if the list is too short; here it gets the position in
    // either case, while m_selected keeps the -1.
    m_current = position;
}

FxVelvano::SaveResult FxVelvano::savePreset(const GString& name)
{
    // Asked before writing, because writePreset replaces the content of an existing file. An
    // invalid name skips this test and comes back as NotSaved.
    if (validPresetName(name) && fileExists(presetFolder() + name))
        return SaveResult::Exists;
    if (!writePreset(name))
        return SaveResult::NotSaved;
    // The new name's sorted position is unknown until the list is rebuilt, hence the search by
    // exact name.
    fillPresetList();
    m_current = -1;
    for (std::size_t i = 0; i < m_presets.size(); ++i)
        if (m_presets[i] == name)
            m_current = int(i);
    m_selected = m_current;
    return SaveResult::Saved;
}

bool FxVelvano::deletePreset()
{
    if (m_selected < 0 || std::size_t(m_selected) >= m_presets.size())
        return false;
    // If the file cannot be deleted, list and selection stay as they are. After a deletion the
    // indices no longer fit the shorter list and are cleared; the current parameters remain.
    if (!deleteFile(presetFolder() + m_presets[std::size_t(m_selected)]))
        return false;
    fillPresetList();
    m_current = -1;
    m_selected = -1;
    return true;
}
