/*
 * Replaces each selected pixel by one from a nearby position, chosen by noise that depends on the
 * fixed seed and the pixel's place in the picture, so a repeated run gives the same pattern. The
 * two scatter fields travel through a shared static table, which paramTable must fill before
 * applyParamTable reads it.
 */
#include "FxRandomize.h"

#include <vector>

#include "GSeededNoise.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

// x + d mirrored into 0..n - 1; what still falls outside keeps x.
int mirror(int x, int d, int n)
{
    // For n = 10, x = 1 with d = -3 gives -2 and then 2, while x = 8 with d = 4 gives 12 and then
    // 7. A single reflection may not suffice: n = 3 and s = 8 give -3, hence the fallback to x.
    int s = x + d;
    if (s < 0)
        s = -s;
    if (s >= n)
        s = 2 * n - s - 1;
    return s < 0 ? x : s;
}

}  // namespace

FxRandomize::FxRandomize()
{
    initParams();
}

bool FxRandomize::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                        const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // 2X + 1 overflows for large stored scatters.
    const int sX = scatterX < 0 ? 0 : scatterX > 100 ? 100 : scatterX;
    const int sY = scatterY < 0 ? 0 : scatterY > 100 ? 100 : scatterY;
    const GSeededNoise noise(kSeed);
    const int w = target.width();
    const int h = target.height();
    const uint32_t* src = source.argb();
    std::vector<uint32_t> copy;
    // When working in place, scattered reads would meet pixels already replaced. The whole picture
    // is copied, not just the area, because offsets can reach beyond it.
    if (target.argb() == source.argb()) {
        copy.assign(src, src + int64_t(w) * h);
        src = copy.data();
    }
    fx::RowProgress progress(*this, area);
    return fx::forAreaRows(area, progress, [&](int y) {
        uint32_t* out = target.argb() + int64_t(y) * w;
        const uint8_t* m = mask ? mask->pixels() + int64_t(y) * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            if (m && !m[x]) {
                out[x] = src[int64_t(y) * w + x];
                continue;
            }
            // Positions wrap at 32 bits on purpose.
            const int p = int(uint32_t(y) * uint32_t(w) + uint32_t(x));
            // A scatter of 5 asks for a range of 11, and subtracting 5 centres the draw on zero.
            const int dx = int(noise.value(unsigned(2 * sX + 1), p)) - sX;
            const int dy = int(noise.value(unsigned(2 * sY + 1), p)) - sY;
            out[x] = src[int64_t(mirror(y, dy, h)) * w + mirror(x, dx, w)];
        }
    });
}

EffectParamTable* FxRandomize::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(0, 100, 5, "Horizontal");
    table.addInteger(0, 100, 5, "Vertikal");
    return &table;
}

void FxRandomize::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    // The indices follow the order of the addInteger calls in paramTable.
    table.integerValue(0, scatterX);
    table.integerValue(1, scatterY);
}

void FxRandomize::exportParams(GParamSet& params) const
{
    params.setInt("X", scatterX);
    params.setInt("Y", scatterY);
}

void FxRandomize::importParams(const GParamSet& params)
{
    params.getInt("X", scatterX);
    params.getInt("Y", scatterY);
}

void FxRandomize::setDefaults()
{
    scatterX = 5;
    scatterY = 5;
}

void FxRandomize::loadPreset(int n)
{
    if (n != 0)
        return;
    scatterX = 8;
    scatterY = 8;
}
