// The magic wand's worst case (a uniform 4000 x 3000 picture, every pixel
// filled and queued twice) beside libvips's flood fill, and a 10,000-point
// lasso polygon on the same size. Peak memory is the process's high-water
// mark of resident memory after the run (run one benchmark at a time with
// --benchmark_filter for a figure of its own).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSelectionVips.h"
#include "MagicWand.h"
#include "PixMapARGB32.h"
#include "Selection.h"
#include "VipsRef.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

double peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_WandUniformFill(benchmark::State& state)
{
    PixMapARGB32 image(GSize(kWidth, kHeight));
    for (int64_t i = 0; i < int64_t(kWidth) * kHeight; ++i)
        image.argb()[i] = 0xFF406080;
    Selection selection(image.size());
    WandTolerance params;
    for (auto _ : state) {
        if (!selection.selectByColor(image, kSelectReplace, GPoint(kWidth / 2, kHeight / 2), params))
            state.SkipWithError("no memory for the wand's queue");
        benchmark::DoNotOptimize(selection.pixels());
    }
    if (selection.bounds() != ClipRect(0, 0, kWidth, kHeight))
        state.SkipWithError("the fill did not reach every pixel");
    state.counters["peak_MB"] = peakResidentMB();
    state.counters["queue_MB"] = double(int64_t(kWidth) * kHeight * 16) / (1024.0 * 1024.0);
}
BENCHMARK(BM_WandUniformFill)->Unit(benchmark::kMillisecond);

void BM_VipsFloodUniform(benchmark::State& state)
{
    std::vector<uint8_t> test(std::size_t(kWidth) * kHeight * 4);
    for (std::size_t i = 0; i < test.size(); i += 4)
        std::memcpy(&test[i], "\x80\x60\x40\xff", 4);
    std::vector<uint8_t> mask(std::size_t(kWidth) * kHeight);
    std::string error;
    for (auto _ : state) {
        std::memset(mask.data(), 0, mask.size());
        if (!vipsflood::flood(test.data(), mask.data(), kWidth, kHeight, kWidth / 2, kHeight / 2, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(mask.data());
    }
    if (mask.front() != 255 || mask.back() != 255)
        state.SkipWithError("vips did not fill every pixel");
    state.counters["peak_MB"] = peakResidentMB();
}
BENCHMARK(BM_VipsFloodUniform)->Unit(benchmark::kMillisecond);

// A hand-drawn lasso: 10,000 points round an ellipse over most of the
// picture, with a wobble that folds the outline back on itself now and then.
GPolygon lasso()
{
    GPolygon points;
    constexpr int kPoints = 10000;
    for (int i = 0; i < kPoints; ++i) {
        const double a = 2.0 * M_PI * i / kPoints;
        const double wobble = 1.0 + 0.08 * std::sin(a * 37.0) + 0.03 * std::sin(a * 411.0);
        points.push_back(GPoint(int32_t(kWidth / 2 + 1900 * wobble * std::cos(a)),
                                int32_t(kHeight / 2 + 1400 * wobble * std::sin(a))));
    }
    return points;
}

void BM_LassoPolygon(benchmark::State& state)
{
    const GPolygon outline = lasso();
    Selection selection(GSize(kWidth, kHeight));
    for (auto _ : state) {
        GPolygon points = outline;
        if (!selection.selectPolygon(kSelectReplace, points))
            state.SkipWithError("no memory for the edge tables");
        benchmark::DoNotOptimize(selection.pixels());
    }
    state.counters["peak_MB"] = peakResidentMB();
}
BENCHMARK(BM_LassoPolygon)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!vipsref::start(argv[0])) {
        std::fprintf(stderr, "libvips does not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vipsref::stop();
    return 0;
}
