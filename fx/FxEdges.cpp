/*
 * Marks edges by subtracting from each colour channel its minimum in a window around the pixel and
 * looking the difference up in a 256-entry curve. To save work, apply takes the minimum of each
 * window column once per row and combines these column minima for each pixel. Flat areas give a
 * difference of 0, which is black, or white with contour set. The parameter table is static and
 * shared by all instances, and paramTable has to fill it before applyParamTable reads it.
 */
#include "FxEdges.h"

#include <algorithm>
#include <cmath>

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxEdges::FxEdges()
{
    initParams();
}

bool FxEdges::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                    const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int rx = std::clamp(int(radiusX), 0, 7);
    const int ry = std::clamp(int(radiusY), 0, 7);
    const int level = std::clamp(int(intensity), 0, 100);
    const bool invert = contour;

    // The output curve: gamma 1 / (1.5 - (100 - intensity) / 100), from 2
    // (darker) through 1 at 50 to 1 / 1.5 (brighter).
    const double gamma = 1.0 / (1.5 - double(100 - level) * 0.01);
    uint8_t curve[256];
    for (int i = 0; i < 256; ++i) {
        // With intensity 80 gamma is 1 / 1.3, so a difference of 64 becomes 88, or 167 when
        // inverted. The ends 0 and 255 map to themselves before the inversion.
        const int v = int(std::pow(double(i) / 255.0, gamma) * 255.0);
        curve[i] = uint8_t(invert ? 255 - v : v);
    }

    // Progress over all rows (not rows - 1), with a threshold that falls as
    // the window grows taller.
    const int rows = area.bottom - area.top;
    // The division is in integers: ry up to 3 leaves the limit at 160000 pixels, ry from 4 to 7
    // halves it to 80000.
    const bool progress = int64_t(area.right - area.left) * rows > 160000 / ((ry + 1) / 5 + 1);
    if (progress)
        beginProgress(rows);

    const int w = source.width(), h = source.height();
    // The same pixels seen as bytes, four to a pixel; bytes 0 to 2 are the colour channels and the
    // fourth is left out of the minimum.
    const uint8_t* src = source.pixels();
    return fx::forEffectRows(*this, area, progress, 0, [&](int y) {
        // The minimum of each window column over the window rows, per
        // channel, at index column mod 16; the window spans at most 15
        // columns. Each row fills its own.
        uint8_t ring[16][3] = {};
        // At the picture's border the window shrinks instead of repeating edge pixels. It is cut
        // at the picture, not at the area, so rows outside the area still count.
        const int y0 = std::max(y - ry, 0), y1 = std::min(y + ry, h - 1);
        auto columnMinimum = [&](int c) {
            uint8_t* m = ring[c & 15];
            // The slot still holds an older column's minimum, so it must be reset before the new
            // column is gathered.
            m[0] = m[1] = m[2] = 255;
            for (int sy = y0; sy <= y1; ++sy) {
                const uint8_t* p = src + (int64_t(sy) * w + c) * 4;
                for (int k = 0; k < 3; ++k)
                    m[k] = std::min(m[k], p[k]);
            }
        };
        const int64_t base = int64_t(y) * w;
        for (int x = area.left; x < area.right; ++x) {
            const int x0 = std::max(x - rx, 0), x1 = std::min(x + rx, w - 1);
            // The ring follows every pixel of the row, selected or not.
            if (x == area.left) {
                // The first pixel of the row has no predecessor to take columns from, so its whole
                // window is loaded.
                for (int c = x0; c <= x1; ++c)
                    columnMinimum(c);
            } else if (x + rx <= w - 1) {
                // One step right adds one column. With rx = 7 and x = 20, column 27 goes into slot
                // 11, which belonged to column 11; the window now starts at 13, so nothing still
                // needed is lost. Near the right border there is no new column and the window only
                // shrinks.
                columnMinimum(x + rx);
            }
            const uint8_t* p = src + (base + x) * 4;
            // A pixel the mask leaves out takes this source colour unchanged.
            uint32_t c = source.argb()[base + x] & 0xFFFFFFu;
            if (!mask || mask->pixels()[base + x]) {
                uint8_t m[3] = {255, 255, 255};
                for (int col = x0; col <= x1; ++col)
                    for (int k = 0; k < 3; ++k)
                        m[k] = std::min(m[k], ring[col & 15][k]);
                // The window holds the pixel, so value - m is 0..255.
                c = uint32_t(curve[p[0] - m[0]]) | uint32_t(curve[p[1] - m[1]]) << 8 |
                    uint32_t(curve[p[2] - m[2]]) << 16;
            }
            target.argb()[base + x] = (target.argb()[base + x] & 0xFF000000u) | c;
        }
    });
}

EffectParamTable* FxEdges::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(0, 7, 1, "Horizontal");
    table.addInteger(0, 7, 1, "Vertikal");
    table.addInteger(0, 100, 50, "Intensität");
    table.addBoolean(false, "Kontur");
    return &table;
}

void FxEdges::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    // The positions are the order of the add calls in paramTable; a parameter inserted there
    // shifts the ones after it.
    table.integerValue(0, radiusX);
    table.integerValue(1, radiusY);
    table.integerValue(2, intensity);
    table.booleanValue(3, contour);
}

void FxEdges::exportParams(GParamSet& params) const
{
    params.setInt("X", radiusX);
    params.setInt("Y", radiusY);
    params.setInt("Intensity", intensity);
    params.setBool("Contour", contour);
}

void FxEdges::importParams(const GParamSet& params)
{
    params.getInt("X", radiusX);
    params.getInt("Y", radiusY);
    params.getInt("Intensity", intensity);
    params.getBool("Contour", contour);
}

void FxEdges::setDefaults()
{
    radiusX = 3;
    radiusY = 3;
    intensity = 80;
    contour = false;
}
