// Rendering a brush's mask from its stored tip: scaled to the brush size with
// the pressure as opacity, flattened toward the middle row, softened at the
// border and rotated, in that order. Each step builds a new mask; one that
// cannot get its memory ends the rendering with the mask it had.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "BrushModel.h"
#include "EditSampling.h"
#include "PlatMemory.h"

namespace GH {
namespace {

constexpr double kDegree = 0.017453292519943295;

// side × side zero bytes, or false when they cannot be had.
bool allocate(std::vector<uint8_t>& bytes, int64_t side)
{
    if (side < 0 || plat::allocationFails())
        return false;
    try {
        bytes.assign(size_t(side * side), 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// The normal density table of the soft edge, 1024 steps over -3.3 .. 3.3.
const std::vector<double>& densityTable()
{
    static const std::vector<double> table = [] {
        std::vector<double> g(1024);
        for (int t = 0; t < 1024; ++t) {
            const double u = t * 6.6 / 1024 - 3.3;
            g[size_t(t)] = std::exp(-u * u / 2) * 0.15915494309189535;
        }
        return g;
    }();
    return table;
}

}  // namespace

int Brush::renderSize() const { return std::clamp<int32_t>(m_params.size, kMinRenderSize, kMaxRenderSize); }

void Brush::takeMask(std::vector<uint8_t>& bytes, int side)
{
    m_mask.swap(bytes);
    m_params.maskSize = side;
}

void Brush::rebuildTip()
{
    m_params.maskSize = renderSize();
    m_renderFailed = false;
    scaleTip();
    if (!m_renderFailed)
        flattenTip();
    if (!m_renderFailed)
        softenTip();
    if (!m_renderFailed)
        rotateTip();
}

void Brush::scaleTip()
{
    const int n = renderSize();
    const int a = m_params.storedTipSize;
    std::vector<uint8_t> out;
    if (!allocate(out, n)) {
        // The mask held stays, and maskSize says its side.
        m_params.maskSize = int(std::lround(std::sqrt(double(m_mask.size()))));
        m_renderFailed = true;
        return;
    }
    if (a >= 1 && int64_t(m_storedTip.size()) >= int64_t(a) * a) {
        const int64_t p = int64_t(m_params.pressure) * 255 / 100;
        const double scale = double(n) / double(a);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                out[size_t(i) * size_t(n) + size_t(j)] =
                    uint8_t(int64_t(sampleScaled(j, i, scale, m_storedTip.data(), a)) * p / 255);
    }
    takeMask(out, n);
}

void Brush::flattenTip()
{
    const int n = m_params.maskSize;
    std::vector<uint8_t> out;
    if (!allocate(out, n)) {
        m_renderFailed = true;
        return;
    }
    int64_t h = int64_t(std::trunc((100.0 - m_params.flat) * n * 0.01 + 0.5));
    if (h == 0)
        h = 1;
    if (h < 0)
        h = 1;
    const int64_t top = (n - h) / 2;
    const int64_t step = int64_t(n) * 65536 / h;
    // Only the rows inside the mask are written: a flat below 0 (a record
    // from outside) would give more rows than the mask has.
    const int64_t first = std::max<int64_t>(top, 0);
    const int64_t last = std::min<int64_t>(top + h, n);
    const uint8_t* mask = m_mask.data();
    for (int64_t r = first; r < last; ++r) {
        const int64_t pos = (r - top) * step;
        const int64_t s0 = pos >> 16;
        const int64_t s1 = (pos + step) >> 16;
        const int64_t count = s1 - s0 + 1;
        for (int c = 0; c < n; ++c) {
            int64_t sum = 0;
            for (int64_t k = std::max<int64_t>(s0, 0); k <= s1 && k < n; ++k)
                sum += mask[k * n + c];
            out[size_t(r) * size_t(n) + size_t(c)] = uint8_t(sum / count);
        }
    }
    takeMask(out, n);
}

void Brush::softenTip()
{
    if (m_params.soft == 0)
        return;
    const int n = m_params.maskSize;
    const std::vector<double>& g = densityTable();
    // A record from outside may hold any soft edge; beyond the dialog's 100
    // the window would grow without bound, so it renders at most at 100.
    const int64_t soft = std::min<int32_t>(m_params.soft, 100);
    for (int pass = 0; pass < 2; ++pass) {
        const int64_t q = soft * n / 200 + 1;
        const int64_t width = 2 * q + 1;
        std::vector<uint8_t> out;
        if (!allocate(out, n)) {
            m_renderFailed = true;
            return;
        }
        // The kernel and the fourth roots; window positions outside the mask
        // count 0, so the window is only walked where it meets the mask.
        std::vector<double> kernel;
        std::vector<double> root;
        std::vector<double> column;
        try {
            kernel.resize(size_t(std::max<int64_t>(width, 0)));
            root.resize(size_t(n) * size_t(n));
            column.resize(size_t(n));
        } catch (const std::exception&) {
            m_renderFailed = true;
            return;
        }
        double sum = 0;
        for (int64_t i = 0; i < width; ++i) {
            kernel[size_t(i)] = std::sqrt(g[size_t(int64_t(double(i) / double(width) * 1024))]);
            sum += kernel[size_t(i)];
        }
        const double norm = sum * sum;
        const uint8_t* mask = m_mask.data();
        for (size_t i = 0; i < root.size(); ++i)
            root[i] = mask[i] ? std::sqrt(std::sqrt(double(mask[i]))) : 0.0;
        for (int r = 0; r < n; ++r) {
            // The vertical sums of the window's rows, one a column of the
            // mask (the window's column slots).
            const int64_t i0 = std::max<int64_t>(0, q - r);
            const int64_t i1 = std::min<int64_t>(width, q - r + n);
            for (int x = 0; x < n; ++x) {
                double v = 0;
                for (int64_t i = i0; i < i1; ++i)
                    v += kernel[size_t(i)] * root[size_t(r - q + i) * size_t(n) + size_t(x)];
                column[size_t(x)] = v;
            }
            for (int c = 0; c < n; ++c) {
                const size_t at = size_t(r) * size_t(n) + size_t(c);
                if (!mask[at])
                    continue;
                const int64_t m0 = std::max<int64_t>(0, q - c);
                const int64_t m1 = std::min<int64_t>(width, q - c + n);
                double v = 0;
                for (int64_t m = m0; m < m1; ++m)
                    v += kernel[size_t(m)] * column[size_t(c - q + m)];
                float f = norm > 0.001 ? float(v / norm) : 0.0f;
                f = f * f;
                f = f * f;
                out[at] = uint8_t(int(f));
            }
        }
        takeMask(out, n);
    }
}

uint8_t Brush::sampleBilinear(double x, double y) const
{
    if (x < 0 || y < 0)
        return 0;
    const int n = m_params.maskSize;
    const int64_t ix = int64_t(x), iy = int64_t(y);
    const double fx = x - double(ix), fy = y - double(iy);
    auto p = [this, n](int64_t u, int64_t v) -> double {
        return u >= 0 && v >= 0 && u < n && v < n ? m_mask[size_t(v * n + u)] : 0;
    };
    return uint8_t(int(p(ix, iy) * (1 - fx) * (1 - fy) + p(ix + 1, iy) * fx * (1 - fy) + p(ix, iy + 1) * (1 - fx) * fy +
                       p(ix + 1, iy + 1) * fx * fy + 0.5));
}

void Brush::rotateTip()
{
    if (m_params.rotate == 0)
        return;
    const int n = m_params.maskSize;
    const double theta = m_params.rotate * kDegree;
    const int hn = n / 2;
    const int d = n - hn;
    int lo = 0, hi = 0;
    bool first = true;
    for (int s1 : {1, -1})
        for (int s2 : {1, -1}) {
            const int v = int(std::cos(-theta) * (s1 * d) + std::sin(-theta) * (s2 * d));
            lo = first ? v : std::min(lo, v);
            hi = first ? v : std::max(hi, v);
            first = false;
        }
    const int m = hi - lo + 2;
    std::vector<uint8_t> image;
    if (!allocate(image, m)) {
        m_renderFailed = true;
        return;
    }
    const double cosT = std::cos(theta), sinT = std::sin(theta);
    const double halfM = m / 2.0, halfN = n / 2.0;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            const double x = cosT * (j - halfM) - sinT * (i - halfM) + halfN;
            const double y = sinT * (j - halfM) + cosT * (i - halfM) + halfN;
            image[size_t(i) * size_t(m) + size_t(j)] = sampleBilinear(x, y);
        }
    takeMask(image, m);

    int cL = m, cR = -1, rT = m, rB = -1;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            if (m_mask[size_t(i) * size_t(m) + size_t(j)]) {
                cL = std::min(cL, j);
                cR = std::max(cR, j);
                rT = std::min(rT, i);
                rB = std::max(rB, i);
            }
    std::vector<uint8_t> crop;
    if (cR < 0) {
        // Nothing covered: a single empty pixel.
        if (allocate(crop, 1))
            takeMask(crop, 1);
        else
            m_renderFailed = true;
        return;
    }
    const int w = cR - cL, hh = rB - rT;
    int s;
    if (hh > w) {
        cL -= (hh - w) / 2;
        s = hh + 1;
    } else {
        rT -= (w - hh) / 2;
        s = w + 1;
    }
    if (!allocate(crop, s)) {
        m_renderFailed = true;
        return;
    }
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j) {
            const int sr = rT + i, sc = cL + j;
            if (sr >= 0 && sc >= 0 && sr < m && sc < m)
                crop[size_t(i) * size_t(s) + size_t(j)] = m_mask[size_t(sr) * size_t(m) + size_t(sc)];
        }
    takeMask(crop, s);
}

}  // namespace GH
