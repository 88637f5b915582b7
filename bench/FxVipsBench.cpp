// The effects that have a libvips counterpart, on one 24 MP picture (6000 x
// 4000), beside that counterpart: each iteration runs ours and then vips on
// the same picture, with one thread each or with every core each (ours
// through the thread count of the bands, vips through its concurrency, as
// its default would set it). Reported as the median of the per-iteration
// ratios (see BenchPaired.h).
//
// The pairs: the Gaussian blur at Sigma 5 and 20 beside vips_gaussblur with
// the same span (sigma (2f + 1) / 6.6, the mask ending f pixels each side,
// vips's integer taps); the unsharp mask beside vips_sharpen of that sigma;
// the median 5 x 5 and 21 x 21 beside vips_rank; the box blur 5 x 5 and the
// sharpen 3 x 3 beside vips_conv with the same integer mask; brightness and
// contrast beside vips_linear; levels and the tone curve beside vips_maplut.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchPaired.h"
#include "BenchPictures.h"
#include "FxBlur.h"
#include "FxBrightContrast.h"
#include "FxGaussBlur.h"
#include "FxLevelBalance.h"
#include "FxMedian.h"
#include "FxSharpen.h"
#include "FxToneCurve.h"
#include "FxUnsharpMask.h"
#include "GParallel.h"
#include "VipsRef.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A smooth picture with noise, so that histograms and sums see real work.
const PixMapARGB32& picture()
{
    static const std::unique_ptr<PixMapARGB32> map = benchpictures::smoothNoise(kWidth, kHeight, 115);
    return *map;
}

const std::vector<uint8_t>& rgb()
{
    static const std::vector<uint8_t> bytes = benchpictures::rgbBands(picture());
    return bytes;
}

double minAmplitudeFor(int radius, double sigma)
{
    auto g = [&](double x) { return std::exp(-x * x / (2 * sigma * sigma)); };
    return (g(radius) + g(radius + 1)) / 2;
}

using Ours = std::function<bool(PixMapARGB32& target)>;
using Reference = std::function<bool(const vipsref::Image& image, std::string& error)>;

template <class Fx>
Ours effect(std::function<void(Fx&)> setUp)
{
    auto fx = std::make_shared<Fx>();
    setUp(*fx);
    return [fx](PixMapARGB32& target) {
        return fx->apply(ClipRect(0, 0, kWidth, kHeight), target, picture(), nullptr);
    };
}

Reference gauss(int f)
{
    return [f](const vipsref::Image& image, std::string& error) {
        const double sigma = (2 * f + 1) / 6.6;
        return image.gaussblur(sigma, minAmplitudeFor(f, sigma), false, error);
    };
}

void paired(benchmark::State& state, const Ours& ours, const Reference& reference, int threads)
{
    picture();
    const vipsref::Image image(rgb().data(), kWidth, kHeight, 3);
    PixMapARGB32 target(GSize(kWidth, kHeight));
    const gh::ScopedThreadCount scoped(threads);
    vipsref::setThreads(threads);
    std::string error;
    benchpaired::Turns turns;
    for (auto _ : state)
        turns.run(
            [&] {
                if (!ours(target))
                    state.SkipWithError("apply failed");
                benchmark::DoNotOptimize(target.pixels());
            },
            [&] {
                if (!reference(image, error))
                    state.SkipWithError(error.c_str());
            });
    vipsref::setThreads(1);
    turns.report(state);
}

struct Pair {
    const char* name;
    Ours ours;
    Reference reference;
};

std::vector<Pair> pairs()
{
    static const int kSharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    static const int kBox[25] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<Pair> list;
    list.push_back({"gauss5", effect<FxGaussBlur>([](FxGaussBlur& fx) { fx.sigma = 5; }), gauss(5)});
    list.push_back({"gauss20", effect<FxGaussBlur>([](FxGaussBlur& fx) { fx.sigma = 20; }), gauss(20)});
    list.push_back({"unsharp5", effect<FxUnsharpMask>([](FxUnsharpMask& fx) { fx.sigma = 5; }),
                    [](const vipsref::Image& image, std::string& error) {
                        return image.sharpen((2 * 5 + 1) / 6.6, error);
                    }});
    list.push_back({"median5x5", effect<FxMedian>([](FxMedian& fx) { fx.radiusX = fx.radiusY = 2; }),
                    [](const vipsref::Image& image, std::string& error) { return image.rank(5, 5, 12, error); }});
    list.push_back({"median21x21", effect<FxMedian>([](FxMedian& fx) { fx.radiusX = fx.radiusY = 10; }),
                    [](const vipsref::Image& image, std::string& error) {
                        return image.rank(21, 21, 21 * 21 / 2, error);
                    }});
    list.push_back({"box5x5", effect<FxBlur>([](FxBlur& fx) { fx.radiusX = fx.radiusY = 2; }),
                    [](const vipsref::Image& image, std::string& error) { return image.conv(kBox, 5, 25, 0, error); }});
    list.push_back({"sharpen3x3", effect<FxSharpen>([](FxSharpen& fx) { fx.sharp = 2; }),
                    [](const vipsref::Image& image, std::string& error) {
                        return image.conv(kSharpen, 3, 1, 0, error);
                    }});
    list.push_back({"brightcontrast", effect<FxBrightContrast>([](FxBrightContrast& fx) {
                        fx.brightness = 20;
                        fx.contrast = 30;
                    }),
                    [](const vipsref::Image& image, std::string& error) { return image.linear(1.3, -18, error); }});
    static uint8_t levelsTable[256];
    for (int i = 0; i < 256; ++i)
        levelsTable[i] = uint8_t(std::lround(std::clamp((i - 20) * 255.0 / 210.0, 0.0, 255.0)));
    list.push_back({"levels", effect<FxLevelBalance>([](FxLevelBalance& fx) {
                        fx.inLow[0] = 20;
                        fx.inHigh[0] = 230;
                        fx.gamma[0] = 1.2;
                    }),
                    [](const vipsref::Image& image, std::string& error) { return image.maplut(levelsTable, error); }});
    list.push_back({"tonecurve", effect<FxToneCurve>([](FxToneCurve&) {}),
                    [](const vipsref::Image& image, std::string& error) { return image.maplut(levelsTable, error); }});
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!vipsref::start(argv[0])) {
        std::fprintf(stderr, "libvips did not start\n");
        return 1;
    }
    for (const Pair& pair : pairs())
        for (int threads : {1, 0}) {
            const std::string name = std::string("fxvips/") + pair.name + (threads == 1 ? "/one" : "/all");
            benchmark::RegisterBenchmark(name.c_str(), [pair, threads](benchmark::State& state) {
                paired(state, pair.ours, pair.reference, threads);
            })->Iterations(5)->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vipsref::stop();
    return 0;
}
