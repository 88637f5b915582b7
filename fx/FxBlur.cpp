/*
 * Replaces each selected pixel by the mean of the source box around it, up to 127 x 127 pixels.
 * Each band of rows keeps its own sums per column, moves them down a row at a time, and slides a
 * second sum along the row over those columns. The box is cut off at the picture's edges and the
 * divisor shrinks with it, so borders do not darken. The area limits what is written, not what is
 * read; since neighbours are read, the target needs pixels of its own.
 */
#include "FxBlur.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxBlur::FxBlur()
{
    initParams();
}

bool FxBlur::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                   const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int rx = std::clamp(radiusX, 0, 63);
    const int ry = std::clamp(radiusY, 0, 63);
    const int w = target.width(), h = target.height();
    // The last argument falls as the vertical radius grows: 160000 for ry = 2, 12307 for ry = 63.
    fx::RowProgress progress(*this, area, 160000 / ((ry + 1) / 5 + 1));
    // An empty area counts as success and must leave here, before span could turn negative and
    // become a huge size.
    if (area.right <= area.left || area.bottom <= area.top)
        return true;
    // Column sums over the window rows, for the columns any window of the
    // area reaches, carried from row to row: the cost is flat in both radii.
    const int c0 = std::max(area.left - rx - 1, 0);
    const int c1 = std::min(area.right - 1 + rx, w - 1);
    // With columns 10 to 19 in the area, rx = 2 and a wide picture, c0 is 7, c1 is 21 and span 15;
    // column c is stored at c - c0.
    const int span = c1 - c0 + 1;
    // Set by a band that cannot get its sums; atomic because bands may run on different threads.
    // apply then returns false, though other bands may have written their rows.
    std::atomic<bool> failed{false};
    const uint8_t* src = source.pixels();
    const bool ran = fx::forAreaBands(area, progress, [&](int y0, int y1, gh::RowGate& gate) {
        std::vector<int32_t> cs;
        try {
            cs.assign(std::size_t(span) * 3, 0);
        } catch (const std::bad_alloc&) {
            failed = true;
            return;
        }
        auto addRow = [&](int r, int sign) {
            const uint8_t* p = src + (int64_t(r) * w + c0) * 4;
            for (int i = 0; i < span; ++i)
                for (int k = 0; k < 3; ++k)
                    cs[std::size_t(i) * 3 + std::size_t(k)] += sign * p[i * 4 + k];
        };
        // top and bottom are inclusive and name the rows now held in cs; the first window is
        // summed in full, so a band needs nothing from the one before.
        int top = std::max(y0 - ry, 0), bottom = std::min(y0 + ry, h - 1);
        for (int r = top; r <= bottom; ++r)
            addRow(r, 1);
        for (int y = y0; y < y1; ++y) {
            if (!gate.next())
                return;
            // With ry = 2, going from row 2 to row 3 drops row 0 and adds row 5; near the edges
            // only one of the two happens.
            const int nt = std::max(y - ry, 0), nb = std::min(y + ry, h - 1);
            for (; top < nt; ++top)
                addRow(top, -1);
            for (; bottom < nb;)
                addRow(++bottom, 1);
            const int rows = bottom - top + 1;
            int32_t sum[3] = {0, 0, 0};
            int count = 0;
            int divided = 1;
            fx::Quotient32 quotient(1);
            // Sum and count change together, so count stays the number of pixels in the box: 9 in
            // a corner with both radii 2, 25 inside. The largest sum, 127 * 127 * 255, fits easily
            // in 32 bits.
            auto column = [&](int c, int sign) {
                const int32_t* v = &cs[std::size_t(c - c0) * 3];
                for (int k = 0; k < 3; ++k)
                    sum[k] += sign * v[k];
                count += sign * rows;
            };
            const int64_t base = int64_t(y) * w;
            for (int x = area.left; x < area.right; ++x) {
                if (x == area.left) {
                    for (int c = std::max(x - rx, 0); c <= std::min(x + rx, w - 1); ++c)
                        column(c, 1);
                } else {
                    // A column left of the picture was never added, so it must not be taken off
                    // either.
                    if (x - rx - 1 >= 0)
                        column(x - rx - 1, -1);
                    if (x + rx <= w - 1)
                        column(x + rx, 1);
                }
                // The window has already moved by now, so pixels the mask leaves out still keep
                // the sums right for the next ones.
                uint32_t c = source.argb()[base + x] & 0xFFFFFFu;
                if (!mask || mask->pixels()[base + x]) {
                    // The count stays the same away from the picture's edges.
                    if (count != divided) {
                        divided = count;
                        quotient = fx::Quotient32(count);
                    }
                    c = uint32_t(quotient(sum[0])) | uint32_t(quotient(sum[1])) << 8 |
                        uint32_t(quotient(sum[2])) << 16;
                }
                target.argb()[base + x] = (target.argb()[base + x] & 0xFF000000u) | c;
            }
        }
    });
    return ran && !failed;
}

EffectParamTable* FxBlur::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(0, 63, 2, "Horizontal");
    table.addInteger(0, 63, 2, "Vertikal");
    return &table;
}

void FxBlur::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, radiusX);
    table.integerValue(1, radiusY);
}

void FxBlur::exportParams(GParamSet& params) const
{
    params.setInt("X", radiusX);
    params.setInt("Y", radiusY);
}

void FxBlur::importParams(const GParamSet& params)
{
    params.getInt("X", radiusX);
    params.getInt("Y", radiusY);
}

void FxBlur::setDefaults()
{
    radiusX = 2;
    radiusY = 2;
}

void FxBlur::loadPreset(int n)
{
    if (n != 0)
        return;
    radiusX = 3;
    radiusY = 3;
}
