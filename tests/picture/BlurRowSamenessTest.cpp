// The blur's vector rows against the plain tap-by-tap row they replaced,
// kept here as the reference: random channels and radii (some wider than
// the channel), the whole blur through blurChannel and each row form on its
// own, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "BlurRow_p.h"
#include "ChannelKernels.h"

namespace {

// Sums down the columns first, into columns, then across them into sums, adding the taps in
// ascending order. Double addition rounds at each step, so another order could change a byte and
// break the exact comparison.
void referenceRow(const uint8_t* src, int32_t width, int32_t height, int32_t y, const GaussTaps& kernel,
                  uint8_t* out)
{
    const int64_t r = int64_t(kernel.taps.size() / 2);
    const int64_t n = int64_t(kernel.taps.size());
    std::vector<double> columns(size_t(width), 0.0), sums(size_t(width), 0.0);
    // Keeps only the taps whose source row y - r + i lies inside the image. With r = 2, y = 0 and
    // height = 2, taps 2 to 3 remain and read rows 0 and 1.
    const int64_t firstTap = std::max<int64_t>(0, r - y);
    const int64_t lastTap = std::min<int64_t>(n - 1, r - y + height - 1);
    for (int64_t i = firstTap; i <= lastTap; ++i) {
        const uint8_t* row = src + (y - r + i) * width;
        const double tap = kernel.taps[size_t(i)];
        for (int32_t x = 0; x < width; ++x)
            columns[size_t(x)] += tap * row[x];
    }
    // Drops the taps that no pixel of the row can pair with a column. For width 3 and r = 5, j
    // runs from 3 to 7, which are shifts -2 to 2.
    const int64_t firstJ = std::max<int64_t>(0, r - (width - 1));
    const int64_t lastJ = std::min<int64_t>(n - 1, r + width - 1);
    for (int64_t j = firstJ; j <= lastJ; ++j) {
        const double tap = kernel.taps[size_t(j)];
        const int64_t shift = j - r;
        // The limits keep x + shift within the row. At width 5, shift -2 starts at x = 2 and shift
        // 2 ends before x = 3.
        for (int64_t x = std::max<int64_t>(0, -shift); x < std::min<int64_t>(width, width - shift); ++x)
            sums[size_t(x)] += columns[size_t(x + shift)] * tap;
    }
    // The divisor is the full kernel's weight even where taps were dropped, so pixels near a
    // border come out darker.
    const double norm = kernel.sum * kernel.sum;
    // A tiny norm gives 0 instead of a division. The cap at 255 comes before the cast, which
    // otherwise drops the fraction.
    for (int32_t x = 0; x < width; ++x)
        out[x] = norm > 0.001 ? uint8_t(std::min(sums[size_t(x)] / norm, 255.0)) : 0;
}

TEST(BlurRowSameness, VectorRowsGiveThePlainRowsBytes)
{
    std::mt19937 random(21);
    for (int round = 0; round < 300; ++round) {
        const int w = 1 + int(random() % 300), h = 1 + int(random() % 40);
        // Every fourth round may draw a radius up to 120, the others up to 25, while widths start
        // at 1.
        const int radius = 1 + int(random() % (round % 4 == 0 ? 120 : 25));
        std::vector<uint8_t> src(size_t(w) * h);
        // Three kinds of input: plain noise, only 0 and 255, and bright values from 200 to 255
        // that bring results near the cap.
        const int kind = int(random() % 3);
        for (uint8_t& v : src)
            v = kind == 0 ? uint8_t(random()) : kind == 1 ? uint8_t(random() % 2 * 255) : uint8_t(200 + random() % 56);
        const GaussTaps kernel = gaussTaps(radius);
        std::vector<uint8_t> expected(src.size());
        for (int y = 0; y < h; ++y)
            referenceRow(src.data(), w, h, y, kernel, expected.data() + size_t(y) * w);

        std::vector<uint8_t> blurred = src;
        ASSERT_TRUE(blurChannel(blurred.data(), GSize(w, h), 1, 0, radius, false));
        ASSERT_EQ(blurred, expected) << "round " << round << ", " << w << "x" << h << " radius " << radius;

        // Scratch shared by both row forms, w + 2 * radius doubles long: 16 for w = 10 and radius
        // 3. It isn't cleared between rows, so no form may count on finding zeros in it.
        std::vector<double> columns(size_t(w) + 2 * size_t(radius));
        std::vector<uint8_t> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            const uint8_t* want = expected.data() + size_t(y) * w;
            blurRowBaseline(src.data(), w, h, y, kernel.taps.data(), int64_t(kernel.taps.size()),
                            kernel.sum * kernel.sum, columns.data(), row.data());
            ASSERT_TRUE(std::equal(row.begin(), row.end(), want)) << "baseline, round " << round << " row " << y;
            // Asked at run time, because AVX2 instructions fault on a processor that lacks them.
            if (blurRowHasAvx2()) {
                blurRowAvx2(src.data(), w, h, y, kernel.taps.data(), int64_t(kernel.taps.size()),
                            kernel.sum * kernel.sum, columns.data(), row.data());
                ASSERT_TRUE(std::equal(row.begin(), row.end(), want)) << "avx2, round " << round << " row " << y;
            }
        }
    }
}

// The four-row form at every start row that leaves room for four, including
// the rows whose kernels reach past the top or the bottom, and widths that
// leave every remainder of its column blocks.
TEST(BlurRowSameness, FourRowsAtOnceGiveTheRowsBytes)
{
    if (!blurRowHasAvx2())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 random(22);
    for (int round = 0; round < 200; ++round) {
        // The height is at least kBlurRows, so the loop over start rows runs at least once.
        const int w = 1 + int(random() % 70), h = kBlurRows + int(random() % 30);
        const int radius = 1 + int(random() % (round % 4 == 0 ? 60 : 12));
        std::vector<uint8_t> src(size_t(w) * h);
        for (uint8_t& v : src)
            v = round % 2 ? uint8_t(random()) : uint8_t(random() % 2 * 255);
        const GaussTaps kernel = gaussTaps(radius);
        const int64_t n = int64_t(kernel.taps.size());
        // Puts kBlurRows - 1 zeros before and after the taps. Neighbouring rows meet the same
        // source row at different taps, and an index that runs off the kernel by up to that many
        // places then finds a weight of 0.
        std::vector<double> padded(size_t(n) + 2 * (kBlurRows - 1), 0.0);
        std::copy(kernel.taps.begin(), kernel.taps.end(), padded.begin() + (kBlurRows - 1));
        std::vector<double> columns(kBlurRows * (size_t(w) + 2 * size_t(radius)));
        std::vector<uint8_t> want(static_cast<size_t>(w)), rows(kBlurRows * size_t(w));
        // Start rows advance by one, not by kBlurRows, so the groups overlap and most rows are
        // checked at several places within a group.
        for (int y = 0; y + kBlurRows <= h; ++y) {
            uint8_t* out[kBlurRows];
            for (int k = 0; k < kBlurRows; ++k)
                out[k] = rows.data() + size_t(k) * w;
            // The pointer is to the first real tap, with the leading zeros at negative offsets,
            // while n still counts the real taps alone.
            blurRowsAvx2(src.data(), w, h, y, padded.data() + (kBlurRows - 1), n, kernel.sum * kernel.sum,
                         columns.data(), out);
            for (int k = 0; k < kBlurRows; ++k) {
                referenceRow(src.data(), w, h, y + k, kernel, want.data());
                ASSERT_TRUE(std::equal(want.begin(), want.end(), out[k]))
                    << "round " << round << ", " << w << "x" << h << " radius " << radius << " row " << y + k;
            }
        }
    }
}

}  // namespace
