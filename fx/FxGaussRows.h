#pragma once
// The separable Gaussian shared by the Gaussian blur and the unsharp mask:
// the taps of gaussTaps (picture/ChannelKernels), edge rows and columns
// repeated, column sums added top to bottom and the row sum left to right,
// all in doubles, so the result is fixed to the bit.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "ChannelKernels.h"
#include "FxCommon.h"

namespace fx {

// f = trunc(Sigma + 0.001), limited to 0..100 (the window stays inside 201
// columns); f = 0 is a single tap with too small a sum, which blurs to 0.
inline int gaussRadius(float sigma)
{
    return toInt32(double(sigma) + 0.001, 0, 100);
}

// The taps for radius f and their sum; f = 0 gives the table's first entry,
// the single tap at the left end of the bell.
inline GaussTaps gaussTapsFor(int f)
{
    if (f >= 1)
        return gaussTaps(f);
    GaussTaps one = gaussTaps(1);
    if (!one.taps.empty()) {
        one.taps.resize(1);
        one.sum = one.taps[0];
    }
    return one;
}

// The two passes of one output row, vectorised for the processor at hand
// (chosen once at run time), every element computed as the plain loops
// compute it: no contraction, the same order of products and sums.
//
// Column pass: out[i] = 0 + t[0] * planes[0][i] + t[1] * planes[1][i] + ...
// over n rows of bytes.
void gaussColumnPass(const uint8_t* const* planes, const double* t, int n, double* out, int count);
// The column pass of two neighbouring rows over n + 1 planes: out0 of
// planes 0 .. n - 1, out1 of planes 1 .. n, each plane read once.
void gaussColumnPass2(const uint8_t* const* planes, const double* t, int n, double* out0, double* out1, int count);
// Row pass: out[x] = 0 + t[0] * in[x] + t[1] * in[x + 1] + ... over n taps.
void gaussRowPass(const double* in, const double* t, int n, double* out, int count);
// out[x] = 0x00RRGGBB of the channel sums divided by s2, each
// toInt32(sum / s2, 0, 255); all 0 when s2 is not above 0.001.
void gaussQuotients(const double* blue, const double* green, const double* red, double s2, uint32_t* out,
                    int count);

// Calls pixel(x, y, blurred) for every pixel of the area with the blurred
// colour 0x00RRGGBB (each channel sum divided by S^2 and truncated into
// 0..255; black when S^2 is not above 0.001), the rows shared out over the
// cores (pixel runs on every thread and writes only its own pixel), with the
// library's progress. false when the working memory is missing or the run
// was stopped.
template <class Pixel>
bool gaussRows(const ClipRect& area, const PixMapARGB32& source, const GaussTaps& kernel, int f,
               RowProgress& progress, Pixel pixel)
{
    if (area.right <= area.left || area.bottom <= area.top)
        return true;
    if (kernel.taps.empty())
        return false;
    const int w = source.width(), h = source.height();
    const int span = area.right - area.left + 2 * f;  // columns left - f .. right - 1 + f
    const int cnt = area.right - area.left;
    const double* t = kernel.taps.data();
    const int n = 2 * f + 1;
    const double s2 = kernel.sum * kernel.sum;
    std::atomic<bool> failed{false};
    const bool ran = forAreaBands(area, progress, [&](int y0, int y1, gh::RowGate& gate) {
        // The window rows as planes of bytes (blue, green, red) over the
        // span, columns clamped, in a ring of n rows: each source row is
        // split once a band, and the column pass reads contiguous bytes.
        std::vector<double> cs, row;
        std::vector<uint8_t> ring;
        std::vector<uint32_t> blurred;
        const int slots = n + 1;
        try {
            cs.resize(std::size_t(span) * 6);
            row.resize(std::size_t(cnt) * 3);
            blurred.resize(std::size_t(cnt));
            ring.resize(std::size_t(span) * 3 * std::size_t(slots));
        } catch (const std::bad_alloc&) {
            failed = true;
            return;
        }
        const int first = y0 - f;  // the window position of ring slot 0
        auto plane = [&](int r) { return ring.data() + std::size_t((r - first) % slots) * 3 * std::size_t(span); };
        // The span's columns inside the picture: i0 .. i1 - 1.
        const int i0 = std::clamp(f - area.left, 0, span), i1 = std::clamp(w - area.left + f, i0, span);
        auto convert = [&](int r) {
            const uint8_t* p = source.pixels() + int64_t(std::clamp(r, 0, h - 1)) * w * 4;
            uint8_t* qB = plane(r);
            uint8_t* qG = qB + span;
            uint8_t* qR = qG + span;
            for (int i = 0; i < i0; ++i)
                qB[i] = p[0], qG[i] = p[1], qR[i] = p[2];
            const uint8_t* c = p + int64_t(area.left - f + i0) * 4;
            for (int i = i0; i < i1; ++i, c += 4)
                qB[i] = c[0], qG[i] = c[1], qR[i] = c[2];
            const uint8_t* last = p + int64_t(w - 1) * 4;
            for (int i = i1; i < span; ++i)
                qB[i] = last[0], qG[i] = last[1], qR[i] = last[2];
        };
        for (int r = first; r < y0 + f; ++r)
            convert(r);
        std::vector<const uint8_t*> planes(static_cast<std::size_t>(slots), nullptr);
        double* rB = row.data();
        double* rG = rB + cnt;
        double* rR = rG + cnt;
        // Row sums, columns of the window left to right, and the pixels.
        auto finishRow = [&](int y, const double* columnSums) {
            gaussRowPass(columnSums, t, n, rB, cnt);
            gaussRowPass(columnSums + span, t, n, rG, cnt);
            gaussRowPass(columnSums + 2 * span, t, n, rR, cnt);
            gaussQuotients(rB, rG, rR, s2, blurred.data(), cnt);
            for (int x = 0; x < cnt; ++x)
                pixel(area.left + x, y, blurred[std::size_t(x)]);
        };
        // Two rows at a time where the band has them: their windows share
        // all planes but one, so each is read once for both. The column
        // sums, rows of the window top to bottom.
        for (int y = y0; y < y1; y += 2) {
            if (!gate.next())
                return;
            convert(y + f);
            for (int j = 0; j < n; ++j)
                planes[std::size_t(j)] = plane(y - f + j);
            if (y + 1 == y1) {
                gaussColumnPass(planes.data(), t, n, cs.data(), 3 * span);
                finishRow(y, cs.data());
                break;
            }
            convert(y + 1 + f);
            planes[std::size_t(n)] = plane(y + 1 + f);
            double* second = cs.data() + std::size_t(span) * 3;
            gaussColumnPass2(planes.data(), t, n, cs.data(), second, 3 * span);
            finishRow(y, cs.data());
            if (!gate.next())
                return;
            finishRow(y + 1, second);
        }
    });
    return ran && !failed;
}

}  // namespace fx
