/*
 * Smooths a picture while keeping strong edges: each colour channel becomes the weighted mean of
 * those neighbours that differ from the centre by no more than the threshold. apply builds a
 * weight table from sigma once, then works through the area row by row, reading source and writing
 * target. The two parameters are also offered through an integer table shared by all objects of
 * the class, which paramTable fills before applyParamTable reads it.
 */
#include "FxGaussBlurSel.h"

#include "FxGaussBlurSelDlg.h"
namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

FxGaussBlurSel::FxGaussBlurSel()
{
    setPanel(new TFxGaussBlurSelDlg(this));
    initParams();
}

bool FxGaussBlurSel::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                           const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // n bounded by the 20 x 20 weight table; n = 0 leaves an empty window,
    // which keeps every pixel.
    const int n = fx::toInt32(double(sigma) + 0.001, 0, 20);
    const int t = threshold;
    double weight[20][20] = {};
    // For n = 4, s is about 1.21 and the window reaches 3 pixels each way, 49 in all. For n = 0, s
    // is zero and k is not finite, but the loops below do not run and neither is used.
    const float s = float(n / 3.3);
    const double m = std::sqrt(2 * 3.14159265358979323846 * double(s));
    const float k = float(1.0 / m);
    const float q = float(-2.0 * double(s) * double(s));
    // The weight depends on i² + j² only, so one half is computed and mirrored. The factor k has
    // no lasting effect, since the sums are divided by the total weight later.
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j)
            weight[i][j] = weight[j][i] = std::exp(double(i * i + j * j) / double(q)) * double(k);

    const int64_t rows = area.bottom - area.top;
    const int64_t pixels = int64_t(area.right - area.left) * rows;
    // The larger the window, the smaller the area that brings up progress. The divisions are
    // whole-number ones: n = 4 gives a limit of 80000 pixels, n = 20 gives 32000.
    const bool progress = pixels > 160000 / ((n + 1) / 5 + 1);
    if (progress)
        beginProgress(int(rows));
    const int w = target.width(), h = target.height();
    const uint32_t* src = source.argb();
    return fx::forEffectRows(*this, area, progress, 0, [&](int y) {
        for (int x = area.left; x < area.right; ++x) {
            const int64_t i = int64_t(y) * w + x;
            const uint32_t centre = src[i] & 0xFFFFFFu;
            uint32_t c = centre;
            if (!mask || mask->pixels()[i]) {
                int cv[3];
                double ws[3] = {0, 0, 0}, vs[3] = {0, 0, 0};
                for (int ch = 0; ch < 3; ++ch)
                    cv[ch] = int((centre >> (8 * ch)) & 0xFF);
                for (int dx = -(n - 1); dx <= n - 1; ++dx) {
                    const int nx = x + dx;
                    // Neighbours outside the picture add neither value nor weight, so the mean
                    // stays correct at the borders and they do not darken.
                    if (nx < 0 || nx >= w)
                        continue;
                    for (int dy = -(n - 1); dy <= n - 1; ++dy) {
                        const int ny = y + dy;
                        if (ny < 0 || ny >= h)
                            continue;
                        const uint32_t p = src[int64_t(ny) * w + nx];
                        const double wt = weight[dx < 0 ? -dx : dx][dy < 0 ? -dy : dy];
                        for (int ch = 0; ch < 3; ++ch) {
                            const int v = int((p >> (8 * ch)) & 0xFF);
                            const int d = cv[ch] - v;
                            // Each channel is judged alone, so a neighbour may count for red and
                            // not for blue. With centre 100 and t = 40, a value of 140 counts and
                            // 141 does not.
                            if (d >= -t && d <= t) {
                                ws[ch] += wt;
                                vs[ch] += wt * double(v);
                            }
                        }
                    }
                }
                c = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    // The centre itself differs by 0 and counts whenever t is at least 0. No
                    // weight is left when n is 0 or t is negative; the channel then keeps its
                    // value and a division by zero is avoided.
                    const int v = ws[ch] != 0.0 ? fx::toInt32(vs[ch] / ws[ch], 0, 255) : cv[ch];
                    c |= uint32_t(v) << (8 * ch);
                }
            }
            target.argb()[i] = (target.argb()[i] & 0xFF000000u) | c;
        }
    });
}

EffectParamTable* FxGaussBlurSel::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    // The upper limit 20 matches the size of the weight table in apply. Entry 0 is the radius and
    // entry 1 the threshold, and applyParamTable relies on that order.
    table.addInteger(1, 20, 4, "Radius");
    table.addInteger(0, 255, 40, "Grenzwert");
    return &table;
}

void FxGaussBlurSel::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    int v = 0;
    if (table.integerValue(0, v))
        sigma = float(v);
    table.integerValue(1, threshold);
}

void FxGaussBlurSel::exportParams(GParamSet& params) const
{
    params.setFloat("Sigma", sigma);
    params.setInt("Threshold", threshold);
}

void FxGaussBlurSel::importParams(const GParamSet& params)
{
    params.getFloat("Sigma", sigma);
    params.getInt("Threshold", threshold);
}

void FxGaussBlurSel::setDefaults()
{
    sigma = 4.0f;
    threshold = 40;
}
