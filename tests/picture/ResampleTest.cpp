#include <gtest/gtest.h>

#include <vector>

#include "PixMapARGB32.h"
#include "PlatMemory.h"
#include "ProgressListener.h"
#include "Resampler.h"

namespace {

class StepRecorder : public GProgressListener {
public:
    void begin(uint32_t total) override { events.push_back(-int(total)); }
    void step(uint32_t done) override { events.push_back(int(done)); }
    void end() override { events.push_back(1000); }
    std::vector<int> events;
};

}  // namespace

TEST(Resample, RowsEnlargeAndReduce)
{
    struct Case {
        std::vector<uint8_t> src;
        int32_t newWidth;
        int interpolation;
        std::vector<float> floats;
    };
    const Case cases[] = {
        // c = 0.5: the last output pixel copies the last source pixel.
        {{0, 255}, 4, ResampleLinear, {0, 127.5f, 255, 255}},
        {{0, 255}, 4, ResampleNearest, {0, 0, 255, 255}},
        // Boxes [0, 2) and [2, 4).
        {{0, 100, 200, 255}, 2, ResampleLinear, {50, 227.5f}},
        // Boxes of 1.5 pixels: 0 + 100 / 2, then 100 / 2 + 200.
        {{0, 100, 200}, 2, ResampleCubic, {50 / 1.5f, 250 / 1.5f}},
        {{7, 9, 11}, 3, ResampleCubic, {7, 9, 11}},
        // Catmull-Rom follows a straight line where it has neighbours; at the
        // ends the end pixel stands in for the missing ones.
        {{0, 10, 20, 30}, 8, ResampleCubic, {0, 4.375f, 10, 15, 20, 26.25f, 30, 30.625f}},
    };
    for (const Case& k : cases) {
        std::vector<float> out(size_t(k.newWidth), -1);
        resampleRow(k.src.data(), out.data(), k.newWidth, int32_t(k.src.size()), 1, k.interpolation);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], k.floats[i], 1e-4) << i;
    }
}

TEST(Resample, ImagesRoundIntoBytesAndReportProgress)
{
    const uint8_t row[2] = {0, 255};
    uint8_t out[4];
    StepRecorder progress;
    ASSERT_TRUE(resampleImage(row, out, 4, 1, 2, 1, 1, ResampleLinear, &progress));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 128, 255, 255}));
    EXPECT_EQ(progress.events, (std::vector<int>{-1, 0, 1000}));

    // A 2 x 2 picture of 4-byte pixels doubled by nearest: each pixel 2 x 2.
    const uint8_t quad[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t big[64];
    ASSERT_TRUE(resampleImage(quad, big, 4, 4, 2, 2, 4, ResampleNearest, nullptr));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int b = 0; b < 4; ++b)
                ASSERT_EQ(big[(y * 4 + x) * 4 + b], quad[((y / 2) * 2 + x / 2) * 4 + b]);

    // Halving averages 2 x 2 blocks: (1 + 5 + 9 + 13) / 4 = 7.
    uint8_t small[4];
    ASSERT_TRUE(resampleImage(quad, small, 1, 1, 2, 2, 4, ResampleCubic, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(small, small + 4), (std::vector<uint8_t>{7, 8, 9, 10}));
}

TEST(Resample, ScaleOfAMap)
{
    PixMapARGB32 map(GSize(3, 2));
    for (int i = 0; i < 6; ++i)
        map.argb()[i] = 0xFF000000u | uint32_t(i * 40);
    PixMapARGB32 same(map);
    ASSERT_TRUE(same.scale(GSize(3, 2), ResampleCubic, nullptr));
    EXPECT_EQ(std::vector<uint32_t>(same.argb(), same.argb() + 6), std::vector<uint32_t>(map.argb(), map.argb() + 6));

    ASSERT_TRUE(map.scale(GSize(7, 5), ResampleCubic, nullptr));
    EXPECT_EQ(map.size(), GSize(7, 5));
    EXPECT_EQ(map.argb()[0], 0xFF000000u);

    // No memory, or nothing to sample from: false, the map kept.
    {
        plat::ScopedAllocationFailure failing;
        EXPECT_FALSE(map.scale(GSize(2, 2), ResampleLinear, nullptr));
    }
    // The block (memory and chunk) is granted, the row buffers are not.
    {
        plat::ScopedAllocationFailure failing(2);
        StepRecorder progress;
        EXPECT_FALSE(map.scale(GSize(2, 2), ResampleLinear, &progress));
        EXPECT_EQ(progress.events, (std::vector<int>{-2, 1000}));
    }
    EXPECT_EQ(map.size(), GSize(7, 5));
    PixMapARGB32 empty(GSize(0, 3));
    EXPECT_FALSE(empty.scale(GSize(4, 4), ResampleLinear, nullptr));
    EXPECT_EQ(empty.size(), GSize(0, 3));
}
