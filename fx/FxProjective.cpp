/*
 * Draws the picture in perspective by working backwards: for each target pixel, apply computes the
 * source position that lands there and samples it. The bottom edge stays in place while the top
 * edge shrinks, or grows with toFront. The mapping is three row vectors, built once per call from
 * depth and toFront. The parameter table holds both settings as a single signed number, whereas
 * exportParams and importParams keep them apart and add the background colour.
 */
#include "FxProjective.h"

#include <algorithm>
#include <cstdlib>

#include "FxSampling.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

struct Vec3 {
    double x, y, w;
};

// The result is perpendicular to both arguments, and swapping them flips its sign, so the order in
// apply matters.
Vec3 cross(const Vec3& p, const Vec3& q)
{
    return {p.y * q.w - p.w * q.y, p.w * q.x - p.x * q.w, p.x * q.y - p.y * q.x};
}

}  // namespace

FxPerspective::FxPerspective()
{
    initParams();
}

// All four bytes are written: the background bilinear sample, or the source
// pixel where the mask is 0.
bool FxPerspective::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                          const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int w = target.width(), h = target.height();
    const double cx = w * 0.5, cy = h * 0.5;
    // Depth 45 gives k = 1 and a top edge of half the width; depth 15 with toFront gives k = -1/3
    // and one and a half times the width.
    double k = std::clamp(depth, 0, 45) / 45.0;
    if (toFront)
        k = -k;
    const uint32_t background = uint32_t(backgroundColor);
    // The picture in homogeneous coordinates: the top left corner, the step
    // along the top edge and the step down the left edge. The inverse
    // mapping's rows are their cross products.
    const Vec3 p1{-cx, -cy, 1 + k}, u{double(w), 0, 0}, v{0, double(h), -k};
    const Vec3 ra = cross(p1, v), rb = cross(u, p1), rc = cross(v, u);

    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        const double yy = y - cy;
        for (int x = area.left; x < area.right; ++x) {
            const int64_t i = int64_t(y) * w + x;
            if (mask && mask->pixels()[i] == 0) {
                target.argb()[i] = source.argb()[i];
                continue;
            }
            const double xx = x - cx;
            // With k = 0 the three sums reduce to s = x and t = y.
            const double h1 = xx * ra.x + yy * ra.y + ra.w;
            const double h2 = xx * rb.x + yy * rb.y + rb.w;
            const double h3 = xx * rc.x + yy * rc.y + rc.w;
            double s = -1, t = -1;
            if (h3 != 0) {
                s = w * h1 / h3;
                t = h * h2 / h3;
            }
            target.argb()[i] = fx::backgroundBilinear(source, s, t, background);
        }
    });
}

EffectParamTable* FxPerspective::paramTable()
{
    EffectParamTable& table = descriptorTable();
    char name[EffectParamTable::kNameSize];
    table.begin(id());
    loadParamName(name, 49787);
    table.addInteger(-45, 45, 15, name);
    return &table;
}

// The row's sign chooses the direction; a scripted step uses opaque white.
void FxPerspective::applyParamTable()
{
    int32_t value = 0;
    if (descriptorTable().integerValue(0, value)) {
        // -20 becomes depth 20 with toFront false. The smallest int has no positive counterpart,
        // so it takes the largest, which apply limits to 45.
        depth = value == INT32_MIN ? INT32_MAX : std::abs(value);
        toFront = value >= 0;
    }
    backgroundColor = -1;
}

void FxPerspective::exportParams(GParamSet& params) const
{
    params.setInt("Depth", depth);
    params.setBool("ToFront", toFront);
    params.setInt("BackgroundColor", backgroundColor);
}

void FxPerspective::importParams(const GParamSet& params)
{
    params.getInt("Depth", depth);
    params.getBool("ToFront", toFront);
    params.getInt("BackgroundColor", backgroundColor);
}

void FxPerspective::setDefaults()
{
    depth = 15;
    toFront = true;
    backgroundColor = -1;
}

void FxPerspective::loadPreset(int n)
{
    if (n != 0)
        return;
    depth = 15;
    toFront = false;
    backgroundColor = -1;
}
