// The rank filters on a 4000 x 3000 picture at radius 2 and 10 (windows of 5
// and 21 pixels a side): median, maximum and minimum beside vips_rank of the
// same window on three bands (the median index w * h / 2, the extremes 0 and
// w * h - 1), both on one thread. Ours work on 32-bit pixels and write three
// channels; vips reads three bands.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "BenchPictures.h"
#include "FxMaximum.h"
#include "FxMedian.h"
#include "FxMinimum.h"
#include "VipsRef.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A smooth picture with noise, so the histograms are neither flat nor one spike.
const PixMapARGB32& picture()
{
    static const std::unique_ptr<PixMapARGB32> map = benchpictures::smoothNoise(kWidth, kHeight, 76);
    return *map;
}

const std::vector<uint8_t>& rgb()
{
    static const std::vector<uint8_t> bytes = benchpictures::rgbBands(picture());
    return bytes;
}

void setRate(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

template <class Fx>
void BM_Ours(benchmark::State& state)
{
    const int r = int(state.range(0));
    Fx effect;
    effect.radiusX = effect.radiusY = r;
    PixMapARGB32 target(GSize(kWidth, kHeight));
    const benchmem::Meter meter;
    for (auto _ : state)
        effect.apply(ClipRect(0, 0, kWidth, kHeight), target, picture(), nullptr);
    meter.report(state);
    setRate(state);
}
BENCHMARK(BM_Ours<FxMedian>)->Name("BM_Median")->Arg(2)->Arg(10)->ArgName("radius")
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours<FxMaximum>)->Name("BM_Maximum")->Arg(2)->Arg(10)->ArgName("radius")
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours<FxMinimum>)->Name("BM_Minimum")->Arg(2)->Arg(10)->ArgName("radius")
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// kind: 0 minimum, 1 median, 2 maximum.
void BM_VipsRank(benchmark::State& state)
{
    const int r = int(state.range(0));
    const int kind = int(state.range(1));
    const int side = 2 * r + 1;
    const int index = kind == 0 ? 0 : kind == 1 ? side * side / 2 : side * side - 1;
    const vipsref::Image image(rgb().data(), kWidth, kHeight, 3);
    std::string error;
    const benchmem::Meter meter;
    for (auto _ : state)
        if (!image.rank(side, side, index, error))
            state.SkipWithError(error.c_str());
    meter.report(state);
    setRate(state);
}
BENCHMARK(BM_VipsRank)->ArgsProduct({{2, 10}, {0, 1, 2}})->ArgNames({"radius", "kind"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!vipsref::start(argv[0])) {
        std::fprintf(stderr, "libvips did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vipsref::stop();
    return 0;
}
