#include "FxConvolution.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace fx {
namespace {

// A weight that is not 0, with its kernel row and column.
struct Tap {
    int row, column;
    int32_t weight;
};

// The buffers of one run: n source rows as blue, green and red bytes with
// their border pixels repeated (each covering the area's columns widened by
// n div 2 on both sides), kept by source row index mod n, so a row is copied
// once while the window slides down; and the sums of one output row, three
// lanes a pixel, contiguous for the compiler to vectorise.
template <typename Acc>
struct Rows {
    Rows(int n, int span) : n(n), width(span + n - 1), tag(std::size_t(n), -1),
          bytes(std::size_t(n) * std::size_t(span + n - 1) * 3), sums(std::size_t(span) * 3)
    {
    }
    int n, width;
    std::vector<int> tag;
    std::vector<uint8_t> bytes;
    std::vector<Acc> sums;

    // The padded copy of source row sy, whose first pixel is column x0.
    const uint8_t* row(const PixMapARGB32& source, int sy, int x0)
    {
        const std::size_t slot = std::size_t(sy % n);
        uint8_t* out = bytes.data() + slot * std::size_t(width) * 3;
        if (tag[slot] != sy) {
            const uint8_t* in = source.pixels() + int64_t(sy) * source.width() * 4;
            const int last = source.width() - 1;
            for (int j = 0; j < width; ++j)
                std::memcpy(out + 3 * j, in + int64_t(std::clamp(x0 + j, 0, last)) * 4, 3);
            tag[slot] = sy;
        }
        return out;
    }
};

// For the 64-bit sums of any 32-bit weights (at most 25 * 2^31 * 255 in
// magnitude, so the division cannot trap).
class Quotient64 {
public:
    explicit Quotient64(int64_t divisor) : m_divisor(divisor) {}
    int64_t operator()(int64_t sum) const { return sum / m_divisor; }

private:
    int64_t m_divisor;
};

// 256 pixels of three lanes: 3 KB of 32-bit sums.
constexpr std::size_t kPieceLanes = 3 * 256;

// Sums of type Acc hold every sum of the kernel exactly (the caller picks the
// narrowest such type).
template <typename Acc, typename Quotient>
void convolve(int n, const std::vector<Tap>& taps, const Quotient& quotient, int64_t bias, const ClipRect& area,
              int y0, int y1, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask,
              gh::RowGate& gate, Rows<Acc>& rows)
{
    const int r = n / 2;
    const int w = source.width(), h = source.height();
    const int span = area.right - area.left;
    const std::size_t lanes = std::size_t(span) * 3;
    const uint8_t* kernelRows[64] = {};
    for (int y = y0; y < y1; ++y) {
        if (!gate.next())
            return;
        for (int i = 0; i < n; ++i)
            kernelRows[i] = rows.row(source, std::clamp(y + i - r, 0, h - 1), area.left - r);
        Acc* sums = rows.sums.data();
        std::fill(sums, sums + lanes, Acc(0));
        // In pieces that keep their sums in the first-level cache over all
        // taps.
        for (std::size_t q0 = 0; q0 < lanes; q0 += kPieceLanes) {
            const std::size_t q1 = std::min(lanes, q0 + kPieceLanes);
            for (const Tap& t : taps) {
                const uint8_t* p = kernelRows[t.row] + std::size_t(t.column) * 3;
                const Acc weight = Acc(t.weight);
                for (std::size_t q = q0; q < q1; ++q)
                    sums[q] += weight * Acc(p[q]);
            }
        }
        const int64_t base = int64_t(y) * w;
        uint32_t* out = target.argb() + base;
        const uint32_t* in = source.argb() + base;
        const uint8_t* m = mask ? mask->pixels() + base : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            uint32_t c = in[x] & 0xFFFFFFu;
            if (!m || m[x]) {
                const Acc* s = sums + std::size_t(x - area.left) * 3;
                c = 0;
                for (int k = 0; k < 3; ++k) {
                    const int64_t v = quotient(s[k]) + bias;
                    c |= uint32_t(v < 0 ? 0 : v > 255 ? 255 : v) << (8 * k);
                }
            }
            out[x] = (out[x] & 0xFF000000u) | c;
        }
    }
}

template <typename Acc, typename Quotient>
bool run(int n, const std::vector<Tap>& taps, int64_t divisor, int64_t bias, const ClipRect& area,
         PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask, RowProgress& progress)
{
    const Quotient quotient(divisor);
    std::atomic<bool> failed{false};
    // Each band keeps its own row copies.
    const bool ran = forAreaBands(area, progress, [&](int y0, int y1, gh::RowGate& gate) {
        try {
            Rows<Acc> rows(n, area.right - area.left);
            convolve(n, taps, quotient, bias, area, y0, y1, target, source, mask, gate, rows);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    });
    return ran && !failed;
}

}  // namespace

bool applyConvolution(int n, const int32_t* kernel, int32_t divisor, int32_t bias, GH::Effect& effect,
                      const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask)
{
    // n is at most 63 for the row pointers of convolve; the effects use 3 and 5.
    if (n < 1 || n > 63 || n % 2 == 0 || !kernel)
        return false;
    ClipRect area;
    if (!applyArea(rect, target, source, mask, area))
        return false;
    std::vector<Tap> taps;
    int64_t bound = 0;  // the largest |sum| the kernel can reach
    try {
        for (int i = 0; i < n * n; ++i) {
            const int64_t k = kernel[i];
            if (k != 0) {
                taps.push_back({i / n, i % n, int32_t(k)});
                bound += (k < 0 ? -k : k) * 255;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    RowProgress progress(effect, area);
    if (area.right <= area.left || area.bottom <= area.top)
        return true;
    const int64_t d = divisor == 0 ? 1 : divisor;
    // The bands read rows their neighbours write: a target that is the
    // source works from a copy.
    std::unique_ptr<PixMapARGB32> copy;
    if (target.pixels() == source.pixels()) {
        try {
            copy = std::make_unique<PixMapARGB32>(source);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (copy->pixels() == nullptr)
            return false;
    }
    const PixMapARGB32& from = copy ? *copy : source;
    // 32-bit sums where they cannot overflow (the panel's weights of at most
    // 255 always); 64 bits for any weights a file or parameter set carries.
    if (bound <= INT32_MAX)
        return run<int32_t, Quotient32>(n, taps, d, bias, area, target, from, mask, progress);
    return run<int64_t, Quotient64>(n, taps, d, bias, area, target, from, mask, progress);
}

}  // namespace fx

FxConvolution::FxConvolution()
{
    initParams();
}

bool FxConvolution::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                          const PixChannel* mask)
{
    return fx::applyConvolution(5, kernel, divisor, bias, *this, rect, target, source, mask);
}

void FxConvolution::exportParams(GParamSet& params) const
{
    params.setIntArray("Kernel", kernel, kKernelCells);
    params.setInt("Divisor", divisor);
    params.setInt("Bias", bias);
}

void FxConvolution::importParams(const GParamSet& params)
{
    params.getIntArray("Kernel", kernel, kKernelCells);
    params.getInt("Divisor", divisor);
    params.getInt("Bias", bias);
}

void FxConvolution::setDefaults()
{
    std::fill(std::begin(kernel), std::end(kernel), 0);
    kernel[12] = 1;
    divisor = 1;
    bias = 0;
}
