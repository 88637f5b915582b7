// The magic wand beside libvips's flood fill on a 4000 x 3000 picture: a
// uniform one (every pixel filled) and a noisy one of two colours, 70 % of
// the seed's, where the fill winds through a maze of short runs; and a
// 10,000-point lasso polygon on the same size. Ours compares with tolerance
// 0, vips with "equal": the same pixels pass. "peak_MB" is the resident
// memory a benchmark raised above its start, "faults" its page faults an
// iteration.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "BenchSelectionVips.h"
#include "MagicWand.h"
#include "PixMapARGB32.h"
#include "Selection.h"
#include "VipsRef.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

constexpr uint32_t kSeedColor = 0xFF406080;

// The picture of a wand benchmark: uniform (noisy false) or 70 % of the
// seed's colour, the rest another, the seed's pixel at the centre.
const PixMapARGB32& wandPicture(bool noisy)
{
    static const auto make = [](bool n) {
        PixMapARGB32* map = new PixMapARGB32(GSize(kWidth, kHeight));
        std::mt19937 random(19);
        for (int64_t i = 0; i < int64_t(kWidth) * kHeight; ++i)
            map->argb()[i] = !n || random() % 10 < 7 ? kSeedColor : 0xFF20C040;
        map->argb()[int64_t(kHeight / 2) * kWidth + kWidth / 2] = kSeedColor;
        return map;
    };
    static const PixMapARGB32* pictures[2] = {make(false), make(true)};
    return *pictures[noisy];
}

// The same picture in the byte order of a vips RGBA image.
const std::vector<uint8_t>& vipsPicture(bool noisy)
{
    static const auto make = [](bool n) {
        const PixMapARGB32& map = wandPicture(n);
        auto* bytes = new std::vector<uint8_t>(std::size_t(kWidth) * kHeight * 4);
        for (int64_t i = 0; i < int64_t(kWidth) * kHeight; ++i) {
            const uint32_t p = map.argb()[i];
            const uint8_t rgba[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
            std::memcpy(bytes->data() + 4 * i, rgba, 4);
        }
        return bytes;
    };
    static const std::vector<uint8_t>* pictures[2] = {make(false), make(true)};
    return *pictures[noisy];
}

void BM_WandFill(benchmark::State& state)
{
    const bool noisy = state.range(0) != 0;
    const PixMapARGB32& image = wandPicture(noisy);
    Selection selection(image.size());
    WandTolerance params;
    const benchmem::Meter meter;
    for (auto _ : state) {
        if (!selection.selectByColor(image, kSelectReplace, GPoint(kWidth / 2, kHeight / 2), params))
            state.SkipWithError("no memory for the wand's queue");
        benchmark::DoNotOptimize(selection.pixels());
    }
    meter.report(state);
    if (!noisy && selection.bounds() != ClipRect(0, 0, kWidth, kHeight))
        state.SkipWithError("the fill did not reach every pixel");
}
BENCHMARK(BM_WandFill)->Arg(0)->Arg(1)->ArgName("noisy")->Unit(benchmark::kMillisecond);

void BM_VipsFlood(benchmark::State& state)
{
    const bool noisy = state.range(0) != 0;
    const std::vector<uint8_t>& test = vipsPicture(noisy);
    std::vector<uint8_t> mask(std::size_t(kWidth) * kHeight);
    std::string error;
    const benchmem::Meter meter;
    for (auto _ : state) {
        std::memset(mask.data(), 0, mask.size());
        if (!vipsflood::flood(test.data(), mask.data(), kWidth, kHeight, kWidth / 2, kHeight / 2, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(mask.data());
    }
    meter.report(state);
    if (!noisy && (mask.front() != 255 || mask.back() != 255))
        state.SkipWithError("vips did not fill every pixel");
}
BENCHMARK(BM_VipsFlood)->Arg(0)->Arg(1)->ArgName("noisy")->Unit(benchmark::kMillisecond);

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
    const benchmem::Meter meter;
    for (auto _ : state) {
        GPolygon points = outline;
        if (!selection.selectPolygon(kSelectReplace, points))
            state.SkipWithError("no memory for the edge tables");
        benchmark::DoNotOptimize(selection.pixels());
    }
    meter.report(state);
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
