#include "ChannelKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "BlurRow_p.h"
#include "ProgressListener.h"
#include "ScratchBuffer_p.h"

namespace {

constexpr int kGaussEntries = 1024;

const std::array<double, kGaussEntries>& gaussTable()
{
    static const std::array<double, kGaussEntries> table = [] {
        std::array<double, kGaussEntries> t{};
        for (int j = 0; j < kGaussEntries; ++j) {
            const double x = j * 6.6 / kGaussEntries - 3.3;
            t[std::size_t(j)] = std::exp(-(x * x) / 2) * 0.15915494309189535;
        }
        return t;
    }();
    return table;
}

// The rows' share of the progress bar, shown at every multiple of 5 %.
void rowProgress(int32_t y, int32_t height)
{
    const int percent = int(int64_t(y) * 100 / height);
    if (percent % 5 == 0)
        showProgressPercent(percent);
}

void gatherLane(uint8_t* dst, const uint8_t* lane, int64_t count, int step)
{
    for (int64_t i = 0; i < count; ++i)
        dst[i] = lane[i * step];
}

void scatterLane(uint8_t* lane, const uint8_t* src, int64_t count, int step)
{
    for (int64_t i = 0; i < count; ++i)
        lane[i * step] = src[i];
}

// Extreme (maximum or minimum) of every window of 2a + 1 bytes of a line of
// width bytes, with 0 beyond both ends, after van Herk and Gil-Werman: the
// line padded by a zeros on each side is cut into blocks of the window's
// length; a window is the suffix of one block and the prefix of the next.
template <typename Extreme>
void windowExtremes(const uint8_t* line, int64_t width, int64_t a, uint8_t* padded, uint8_t* prefix,
                    uint8_t* suffix, uint8_t* out, Extreme extreme)
{
    const int64_t length = 2 * a + 1;
    const int64_t m = width + 2 * a;
    std::memset(padded, 0, std::size_t(m));
    std::memcpy(padded + a, line, std::size_t(width));
    for (int64_t start = 0; start < m; start += length) {
        const int64_t end = std::min(start + length, m);
        prefix[start] = padded[start];
        for (int64_t i = start + 1; i < end; ++i)
            prefix[i] = extreme(prefix[i - 1], padded[i]);
        suffix[end - 1] = padded[end - 1];
        for (int64_t i = end - 2; i >= start; --i)
            suffix[i] = extreme(suffix[i + 1], padded[i]);
    }
    for (int64_t x = 0; x < width; ++x)
        out[x] = extreme(suffix[x], prefix[x + length - 1]);
}

template <typename Extreme>
void squareFilter(const uint8_t* data, int32_t width, int32_t height, int64_t a, bool clearBorder,
                  uint8_t* column, uint8_t* line, uint8_t* result, Extreme extreme)
{
    uint8_t* padded = line;
    uint8_t* prefix = line + width + 2 * a;
    uint8_t* suffix = prefix + width + 2 * a;
    for (int32_t y = 0; y < height; ++y) {
        rowProgress(y, height);
        uint8_t* out = result + int64_t(y) * width;
        const int64_t top = y - a;
        const int64_t bottom = y + a;
        if (clearBorder && (top < 0 || bottom > height - 1)) {
            std::memset(out, 0, std::size_t(width));
            continue;
        }
        const int64_t first = std::max<int64_t>(top, 0);
        const int64_t last = std::min<int64_t>(bottom, height - 1);
        std::memcpy(column, data + first * width, std::size_t(width));
        for (int64_t row = first + 1; row <= last; ++row) {
            const uint8_t* __restrict src = data + row * width;
            uint8_t* __restrict dst = column;
            for (int32_t x = 0; x < width; ++x)
                dst[x] = extreme(dst[x], src[x]);
        }
        windowExtremes(column, width, a, padded, prefix, suffix, out, extreme);
    }
}

}  // namespace

GaussTaps gaussTaps(int radius)
{
    GaussTaps kernel;
    if (radius < 1 || radius > kMaxBlurRadius)
        return kernel;
    const int64_t n = 2 * int64_t(radius) + 1;
    const auto& table = gaussTable();
    try {
        kernel.taps.resize(std::size_t(n));
    } catch (const std::bad_alloc&) {
        return kernel;
    }
    for (int64_t i = 0; i < n; ++i) {
        kernel.taps[std::size_t(i)] = table[std::size_t(i * kGaussEntries / n)];
        kernel.sum += kernel.taps[std::size_t(i)];
    }
    return kernel;
}

bool blurChannel(uint8_t* data, const GSize& size, int step, int offset, int radius, bool showProgress)
{
    if (radius < 1)
        return true;
    if (radius > kMaxBlurRadius)
        return false;
    const int32_t width = size.width;
    const int32_t height = size.height;
    if (width <= 0 || height <= 0)
        return true;
    const int64_t count = int64_t(width) * height;
    // Output row y waits in a ring of radius + 1 rows until no later row's
    // kernel reaches source row y, then takes its place: the blur needs no
    // second block of the channel's size, whose first touch of fresh pages
    // would cost a good part of the blur itself.
    // Rows are blurred up to kBlurRows at a time, so the ring holds that
    // many more.
    const int64_t ringRows = std::min<int64_t>(int64_t(radius) + kBlurRows, height);
    ScratchBuffer<uint8_t> ring{std::size_t(ringRows) * std::size_t(width)};
    // A lane of an ARGB map is gathered first, so the sums run over rows of
    // adjacent bytes.
    ScratchBuffer<uint8_t> packed{step == 1 ? 0 : std::size_t(count)};
    // The rows' column sums with room for the kernel's reach on both sides.
    ScratchBuffer<double> columns{std::size_t(kBlurRows) * (std::size_t(width) + 2 * std::size_t(radius))};
    // The taps with kBlurRows - 1 zeros on either side.
    ScratchBuffer<double> padded{2 * std::size_t(radius) + 1 + 2 * (kBlurRows - 1), true};
    if (!ring || !packed || !columns || !padded)
        return false;
    if (showProgress)
        showProgressPercent(0);

    uint8_t* lane = data + offset;
    uint8_t* plane = lane;
    if (step != 1) {
        gatherLane(packed.data(), lane, count, step);
        plane = packed.data();
    }
    const GaussTaps kernel = gaussTaps(radius);
    if (kernel.taps.empty())
        return false;
    const int64_t tapCount = int64_t(kernel.taps.size());
    std::copy(kernel.taps.begin(), kernel.taps.end(), padded.data() + (kBlurRows - 1));
    const double norm = kernel.sum * kernel.sum;
    static const bool avx2 = blurRowHasAvx2();
    auto ringRow = [&](int64_t y) { return ring.data() + (y % ringRows) * width; };
    auto planeRow = [&](int64_t y) { return plane + y * width; };
    // Rows below done - radius are read by no row still to blur.
    int64_t copied = 0;
    for (int32_t y = 0; y < height;) {
        const int32_t rows = avx2 && y + kBlurRows <= height ? kBlurRows : 1;
        for (int32_t k = 0; k < rows; ++k)
            if (showProgress)
                rowProgress(y + k, height);
        if (rows == kBlurRows) {
            uint8_t* out[kBlurRows];
            for (int k = 0; k < kBlurRows; ++k)
                out[k] = ringRow(y + k);
            blurRowsAvx2(plane, width, height, y, padded.data() + (kBlurRows - 1), tapCount, norm, columns.data(),
                         out);
        } else {
            blurRowVector(plane, width, height, y, kernel.taps.data(), tapCount, norm, columns.data(), ringRow(y));
        }
        y += rows;
        for (; copied < int64_t(y) - radius; ++copied)
            std::memcpy(planeRow(copied), ringRow(copied), std::size_t(width));
    }
    for (; copied < height; ++copied)
        std::memcpy(planeRow(copied), ringRow(copied), std::size_t(width));

    if (step != 1)
        scatterLane(lane, plane, count, step);
    if (showProgress)
        showProgressPercent(0);
    return true;
}

bool growChannel(uint8_t* data, const GSize& size, int amount)
{
    if (amount == 0)
        return true;
    if (amount > kMaxBlurRadius || amount < -kMaxBlurRadius)
        return false;
    const int32_t width = size.width;
    const int32_t height = size.height;
    if (width <= 0 || height <= 0)
        return true;
    // A window reaching past the map on every side already covers all of it.
    const int64_t a = std::min<int64_t>(std::llabs(int64_t(amount)), std::max(width, height));
    const int64_t count = int64_t(width) * height;
    ScratchBuffer<uint8_t> result{std::size_t(count)};
    ScratchBuffer<uint8_t> column{std::size_t(width)};
    ScratchBuffer<uint8_t> line{std::size_t(3 * (width + 2 * a))};
    if (!result || !column || !line)
        return false;
    showProgressPercent(0);
    if (amount > 0)
        squareFilter(data, width, height, a, false, column.data(), line.data(), result.data(),
                     [](uint8_t p, uint8_t q) { return p > q ? p : q; });
    else
        squareFilter(data, width, height, a, true, column.data(), line.data(), result.data(),
                     [](uint8_t p, uint8_t q) { return p < q ? p : q; });
    std::memcpy(data, result.data(), std::size_t(count));
    showProgressPercent(0);
    return true;
}

ClipRect nonZeroBounds(const uint8_t* data, const GSize& size, int step, int offset)
{
    const int32_t width = size.width;
    const int32_t height = size.height;
    const uint8_t* lane = data + offset;
    auto at = [&](int32_t x, int32_t y) { return lane[(int64_t(y) * width + x) * step]; };
    auto rowHasValue = [&](int32_t y) {
        for (int32_t x = 0; x < width; ++x)
            if (at(x, y))
                return true;
        return false;
    };

    int32_t top = 0;
    while (top < height && !rowHasValue(top))
        ++top;
    if (top == height)
        return ClipRect();
    int32_t bottom = height;
    while (!rowHasValue(bottom - 1))
        --bottom;

    // Each row only needs looking at outside the columns found so far.
    int32_t left = width;
    int32_t right = 0;
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = 0; x < left; ++x)
            if (at(x, y)) {
                left = x;
                break;
            }
        for (int32_t x = width - 1; x >= right; --x)
            if (at(x, y)) {
                right = x + 1;
                break;
            }
    }
    return ClipRect(left, top, right, bottom);
}
