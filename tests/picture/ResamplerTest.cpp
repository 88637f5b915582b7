/*
 * Tests resampleRow and resampleImage against slow reference filters, against each other and
 * against worked numbers. picture makes repeatable source bytes, row and resampled run the tested
 * code into buffers filled with a marker value, and areaAt and interpolatedAt compute the expected
 * pixel in double precision. A side that shrinks is averaged over boxes whatever the
 * interpolation, one that grows uses the chosen filter, and equal sizes are copied. The last tests
 * follow the listener calls and the failure paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "PlatGlobalMemory.h"
#include "ProgressListener.h"
#include "Resampler.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A deterministic picture with edges, ramps and texture in every channel.
Bytes picture(int w, int h, int bpp, uint32_t seed = 1)
{
    Bytes out(size_t(w) * size_t(h) * size_t(bpp));
    uint32_t s = seed;
    for (size_t i = 0; i < out.size(); ++i) {
        // The generator wraps modulo 2^32. Its top byte is used below, because the low bits of
        // such a sequence repeat quickly.
        s = s * 1664525u + 1013904223u;
        const size_t x = (i / size_t(bpp)) % size_t(w), y = i / size_t(bpp) / size_t(w);
        const uint32_t smooth = uint32_t(x * 255 / size_t(w) + y * 3) & 0xFF;
        // Blocks of 5 x 3 pixels alternate between noise and the ramp. The ramp is the same for
        // all bytes of a pixel, while the noise is drawn anew for each byte.
        out[i] = uint8_t((x / 5 + y / 3) % 2 ? smooth : (s >> 24));
    }
    return out;
}

// Takes the old size first, whereas resampleImage and resampleRow take the new one first.
Bytes resampled(const Bytes& src, int ow, int oh, int nw, int nh, int bpp, int interpolation)
{
    Bytes dst(size_t(nw) * size_t(nh) * size_t(bpp), 0xEE);
    EXPECT_TRUE(resampleImage(src.data(), dst.data(), nw, nh, ow, oh, bpp, interpolation));
    return dst;
}

std::vector<float> row(const Bytes& src, int ow, int nw, int bpp, int interpolation)
{
    std::vector<float> out(size_t(nw) * size_t(bpp), -7.0f);
    resampleRow(src.data(), out.data(), nw, ow, bpp, interpolation);
    return out;
}

// Reference filters written from the definitions in double precision: the
// box of output x is [x c, (x + 1) c) with c = old / new; enlarging samples
// at x c with the neighbours clamped to the row.
double areaAt(const Bytes& src, int ow, int nw, int x)
{
    // Reducing {0, 100, 200} to 2 pixels, box 0 is [0, 1.5): all of pixel 0 and half of pixel 1,
    // so (0 + 50) / 1.5 = 33.3. The max with 0 below drops pixels outside the box.
    const double c = double(ow) / nw, b0 = x * c, b1 = (x + 1) * c;
    double sum = 0;
    for (int i = 0; i < ow; ++i)
        sum += std::max(0.0, std::min(i + 1.0, b1) - std::max(double(i), b0)) * src[size_t(i)];
    return sum / c;
}

double interpolatedAt(const Bytes& src, int ow, int nw, int x, int interpolation)
{
    // Enlarging {0, 255} to 4 puts output 3 at 1.5. Pixel 2 does not exist, so the clamp repeats
    // 255 and the linear result is 255.
    const double pos = x * double(ow) / nw;
    const int e = int(std::floor(pos));
    const double t = pos - e;
    auto at = [&](int i) { return double(src[size_t(std::min(std::max(i, 0), ow - 1))]); };
    if (interpolation == ResampleNearest)
        return at(e);
    if (interpolation == ResampleLinear)
        return at(e) * (1 - t) + at(e + 1) * t;
    // Catmull-Rom weights.
    const double t2 = t * t, t3 = t2 * t;
    // Not clamped like the others: with no pixel e + 2, pixel e is taken. For {0, 10, 20, 30}
    // enlarged to 8, output 5 lies at 2.5 and gives (-10 + 9 * 20 + 9 * 30 - 20) / 16 = 26.25; a
    // clamped 30 would give 25.625.
    const double p2 = e >= ow - 2 ? at(e) : at(e + 2);
    return at(e - 1) * 0.5 * (-t3 + 2 * t2 - t) + at(e) * 0.5 * (3 * t3 - 5 * t2 + 2) +
           at(e + 1) * 0.5 * (-3 * t3 + 4 * t2 + t) + p2 * 0.5 * (t3 - t2);
}

class RecordingListener : public GProgressListener {
public:
    // Widened before the sign change, since negating a uint32_t would wrap. begin(3) becomes -4,
    // and a negative entry cannot be mistaken for a step.
    void begin(uint32_t total) override { calls.push_back(-int64_t(total) - 1); }
    void step(uint32_t done) override { calls.push_back(done); }
    void end() override { calls.push_back(-1); }
    std::vector<int64_t> calls;  // begin(n) as -n - 1, end as -1
};

}  // namespace

TEST(Resampler, TheWorkedRows)
{
    const Bytes two = {0, 255};
    EXPECT_EQ(row(two, 2, 4, 1, ResampleLinear), (std::vector<float>{0, 127.5f, 255, 255}));
    EXPECT_EQ(resampled(two, 2, 1, 4, 1, 1, ResampleLinear), (Bytes{0, 128, 255, 255}));
    const Bytes four = {0, 100, 200, 255};
    EXPECT_EQ(row(four, 4, 2, 1, ResampleLinear), (std::vector<float>{50, 227.5f}));
    // Reducing ignores the cubic filter: the boxes average to 50 and 227.5, and the half rounds up
    // to 228.
    EXPECT_EQ(resampled(four, 4, 1, 2, 1, 1, ResampleCubic), (Bytes{50, 228}));
    EXPECT_EQ(row(two, 2, 4, 1, ResampleNearest), (std::vector<float>{0, 0, 255, 255}));
    // An unknown interpolation writes nothing where the row grows.
    EXPECT_EQ(row(two, 2, 3, 1, 3), (std::vector<float>{-7, -7, -7}));
}

// Rows against the reference filters, in floats.
TEST(Resampler, RowsFollowTheFilters)
{
    const Bytes src = picture(37, 1, 1);
    struct Case {
        // Width 37 copies, smaller widths average and larger ones interpolate. At 74 a position is
        // exactly x / 2, so float rounding cannot move the nearest filter to another pixel.
        int newWidth, interpolation;
    } cases[] = {{37, ResampleCubic}, {10, ResampleNearest}, {16, ResampleCubic}, {3, ResampleLinear},
                 {1, ResampleLinear}, {74, ResampleNearest}, {100, ResampleLinear}, {100, ResampleCubic},
                 {38, ResampleCubic}};
    for (const Case& c : cases) {
        const std::vector<float> got = row(src, 37, c.newWidth, 1, c.interpolation);
        for (int x = 0; x < c.newWidth; ++x) {
            const double want = c.newWidth == 37   ? src[size_t(x)]
                                : c.newWidth < 37 ? areaAt(src, 37, c.newWidth, x)
                                                  : interpolatedAt(src, 37, c.newWidth, x, c.interpolation);
            EXPECT_NEAR(got[size_t(x)], want, 2e-3) << c.newWidth << " wide, x " << x;
        }
    }
}

// The width-specialised kernels (1 and 4 bytes a pixel) and the general one
// (3) resample every byte of a pixel as a plane of its own.
TEST(Resampler, EveryByteIsAPlaneOfItsOwn)
{
    const int ow = 23, oh = 17;
    struct Case {
        // Besides shrinking or growing both sides, the sizes pull them in opposite directions (60
        // x 8) or change one alone (11 x 17, 23 x 35).
        int nw, nh, interpolation;
    } cases[] = {{23, 17, ResampleCubic}, {9, 5, ResampleLinear}, {50, 40, ResampleCubic}, {46, 34, ResampleNearest},
                 {60, 8, ResampleLinear}, {11, 17, ResampleCubic}, {23, 35, ResampleCubic}};
    for (int bpp : {3, 4}) {
        const Bytes src = picture(ow, oh, bpp, uint32_t(bpp));
        for (const Case& c : cases) {
            const Bytes all = resampled(src, ow, oh, c.nw, c.nh, bpp, c.interpolation);
            for (int k = 0; k < bpp; ++k) {
                Bytes plane;
                for (size_t i = size_t(k); i < src.size(); i += size_t(bpp))
                    plane.push_back(src[i]);
                // The comparison below is exact, so the kernels for 1, 3 and 4 bytes must arrive
                // at identical bytes, not merely close ones.
                const Bytes one = resampled(plane, ow, oh, c.nw, c.nh, 1, c.interpolation);
                for (size_t i = 0; i < one.size(); ++i)
                    ASSERT_EQ(all[i * size_t(bpp) + size_t(k)], one[i])
                        << bpp << " bytes, " << c.nw << "x" << c.nh << " mode " << c.interpolation << " byte " << k;
            }
        }
    }
}

// Down the columns the same filters run (the cubic one in weight form), so a
// column image resamples as its row image does, to within rounding.
TEST(Resampler, ColumnsMatchRows)
{
    const Bytes line = picture(29, 1, 1, 5);
    for (int n : {29, 7, 13, 58, 80})
        for (int interpolation : {ResampleNearest, ResampleLinear, ResampleCubic}) {
            const Bytes across = resampled(line, 29, 1, n, 1, 1, interpolation);
            const Bytes down = resampled(line, 1, 29, 1, n, 1, interpolation);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(across[size_t(i)], down[size_t(i)], 1) << n << " mode " << interpolation << " at " << i;
        }
}

TEST(Resampler, NearestDoublingRepeatsPixels)
{
    const Bytes src = picture(5, 3, 4);
    const Bytes got = resampled(src, 5, 3, 10, 6, 4, ResampleNearest);
    // Output (7, 3) comes from source (3, 1), as the integer division by 2 drops the remainder.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(got[size_t((y * 10 + x) * 4 + k)], src[size_t(((y / 2) * 5 + x / 2) * 4 + k)]);
}

TEST(Resampler, EqualSizesCopy)
{
    const Bytes src = picture(7, 4, 4);
    // With nothing to resize, the interpolation value plays no part, so even 9 succeeds.
    for (int interpolation : {0, 1, 2, 9})
        EXPECT_EQ(resampled(src, 7, 4, 7, 4, 4, interpolation), src);
}

// Overshoot of the cubic filter at a hard edge is clamped to 0 and 255.
TEST(Resampler, CubicOvershootIsClamped)
{
    // Enlarged four times, position 0.5 gives -255 / 16 = -15.9 and position 2.5 gives 18 * 255 /
    // 16 = 286.9, so both ends of the clamp are reached.
    const Bytes edge = {0, 0, 255, 255, 0, 0};
    const std::vector<float> f = row(edge, 6, 24, 1, ResampleCubic);
    const Bytes b = resampled(edge, 6, 1, 24, 1, 1, ResampleCubic);
    bool below = false, above = false;
    for (size_t i = 0; i < f.size(); ++i) {
        below = below || f[i] < 0;
        above = above || f[i] > 255;
        const uint8_t want = f[i] < 0 ? 0 : f[i] > 255 ? 255 : uint8_t(int(f[i] + 0.5f));
        EXPECT_EQ(b[i], want) << i;
    }
    EXPECT_TRUE(below && above);
}

TEST(Resampler, ReportsProgressPerRow)
{
    const Bytes src = picture(8, 8, 4);
    Bytes dst(4 * 3 * 4);
    RecordingListener listener;
    ASSERT_TRUE(resampleImage(src.data(), dst.data(), 4, 3, 8, 8, 4, ResampleLinear, &listener));
    // step gets the row index, so three rows report 0, 1 and 2 but not 3.
    EXPECT_EQ(listener.calls, (std::vector<int64_t>{-4, 0, 1, 2, -1}));
}

TEST(Resampler, FailsWithoutRowBuffersOrSourcePixels)
{
    const Bytes src = picture(8, 8, 4);
    Bytes dst(16 * 16 * 4, 0x5A);
    {
        plat::ScopedGlobalAllocFailure failure;
        RecordingListener listener;
        EXPECT_FALSE(resampleImage(src.data(), dst.data(), 16, 16, 8, 8, 4, ResampleCubic, &listener));
        // begin(16) and end arrive although no row was made, so the listener's run is closed on
        // failure too.
        EXPECT_EQ(listener.calls, (std::vector<int64_t>{-17, -1}));
    }
    const struct {
        // A target without pixels succeeds, even from an empty source. A real target fails with an
        // empty source, a negative source height or 0 bytes a pixel, and so does a negative target
        // width.
        int nw, nh, ow, oh, bpp;
        bool ok;
    } cases[] = {{0, 4, 8, 8, 4, true},   {4, 0, 0, 0, 4, true},   {4, 4, 0, 8, 4, false},
                 {4, 4, 8, -1, 4, false}, {4, 4, 8, 8, 0, false},  {-1, 4, 8, 8, 4, false}};
    for (const auto& c : cases) {
        RecordingListener listener;
        EXPECT_EQ(resampleImage(src.data(), dst.data(), c.nw, c.nh, c.ow, c.oh, c.bpp, ResampleLinear, &listener),
                  c.ok)
            << c.nw << "x" << c.nh << " from " << c.ow << "x" << c.oh;
        EXPECT_EQ(listener.calls.front(), -int64_t(std::max(c.nh, 0)) - 1);
        EXPECT_EQ(listener.calls.back(), -1);
    }
    // Neither the failed calls nor the ones with an empty target may write a byte.
    EXPECT_EQ(dst, Bytes(dst.size(), 0x5A));
    EXPECT_EQ(plat::globalMemoryBlockCount(), 0u);
}
