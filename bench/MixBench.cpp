// Megapixels per second of the mix operations on a 4000 x 3000 layer, by
// mode group (per-channel arithmetic, whole-pixel choice, HSV), with and
// without a mask, beside pixman compositing the same a8r8g8b8 buffers in
// the same run (ADD, MULTIPLY, DIFFERENCE).
//
// Both sides work in place, the way a layer is flattened into what lies
// below it: ours mixes the layer into the lower image, pixman composites
// the layer onto its destination. The buffers are set back to the same
// random pixels before every benchmark, so none starts from what another
// left (an Addition run saturates the lower image). The floor is a plain
// loop with the same memory traffic (read both, with the mask where there
// is one, write the lower): no blend can beat it by much. The "paired"
// benchmarks run ours and pixman's ADD in turns and report the median of
// the per-iteration ratios, the figure to read at the memory floor.
//
// pixman runs MULTIPLY and DIFFERENCE in plain C with premultiplied
// formulas, another piece of work than ours: those pairs are shown, but no
// ratio is read from them.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "BenchPaired.h"
#include "MixOp.h"
#include "PixMapARGB32.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

struct Buffers {
    std::unique_ptr<PixMapARGB32> lower, upper;
    std::vector<uint8_t> mask;
    std::vector<uint32_t> firstLower, firstUpper;

    Buffers() : lower(new PixMapARGB32(GSize(kWidth, kHeight))), upper(new PixMapARGB32(GSize(kWidth, kHeight)))
    {
        std::mt19937 random(12);
        firstLower.resize(size_t(kPixels));
        firstUpper.resize(size_t(kPixels));
        for (int64_t i = 0; i < kPixels; ++i) {
            firstLower[size_t(i)] = random() | 0xFF000000u;
            firstUpper[size_t(i)] = random();
        }
        mask.resize(size_t(kPixels));
        for (uint8_t& m : mask)
            m = uint8_t(random());
    }

    void reset()
    {
        std::copy(firstLower.begin(), firstLower.end(), lower->argb());
        std::copy(firstUpper.begin(), firstUpper.end(), upper->argb());
    }
};

// The shared buffers, set back to their first pixels.
Buffers& buffers()
{
    static Buffers b;
    b.reset();
    return b;
}

void setRate(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(double(kPixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void benchMix(benchmark::State& state, MixOp op, bool masked, int transparency)
{
    Buffers& b = buffers();
    const uint8_t* mask = masked ? b.mask.data() : nullptr;
    const benchmem::Meter meter;
    for (auto _ : state) {
        b.lower->mix(*b.lower, *b.upper, mask, transparency, op, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    meter.report(state);
    setRate(state);
}

void benchMixColors(benchmark::State& state, MixOp op)
{
    Buffers& b = buffers();
    for (auto _ : state) {
        mixColorsPixels(b.lower->argb(), b.lower->argb(), b.upper->argb(), kPixels, op, 0);
        benchmark::ClobberMemory();
    }
    setRate(state);
}

void benchPixman(benchmark::State& state, pixman_op_t op, bool masked)
{
    Buffers& b = buffers();
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, b.lower->argb(), kWidth * 4);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, b.upper->argb(), kWidth * 4);
    // pixman's a8 rows are padded to whole 32-bit words; 4000 already is.
    pixman_image_t* mask = masked ? pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                                             reinterpret_cast<uint32_t*>(b.mask.data()), kWidth)
                                  : nullptr;
    const benchmem::Meter meter;
    for (auto _ : state) {
        pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    meter.report(state);
    if (mask)
        pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    setRate(state);
}

// The floor: lower = lower | upper (| the mask byte), a loop the compiler
// turns into the widest plain vector moves of the baseline.
void floorPass(Buffers& b, bool masked)
{
    uint32_t* __restrict lower = b.lower->argb();
    const uint32_t* __restrict upper = b.upper->argb();
    const uint8_t* __restrict mask = b.mask.data();
    if (masked)
        for (int64_t i = 0; i < kPixels; ++i)
            lower[i] |= upper[i] | mask[i];
    else
        for (int64_t i = 0; i < kPixels; ++i)
            lower[i] |= upper[i];
}

void benchFloor(benchmark::State& state, bool masked)
{
    Buffers& b = buffers();
    const benchmem::Meter meter;
    for (auto _ : state) {
        floorPass(b, masked);
        benchmark::ClobberMemory();
    }
    meter.report(state);
    setRate(state);
}

// Ours and pixman in turns, one call each per iteration and each timed on
// its own: the median of the per-iteration ratios. The load of a shared
// machine drifts between two benchmarks run apart, far more than the few
// per cent between two kernels at the memory floor; two calls side by side
// meet the same load. Both work in place on the lower image, as above.
void benchPaired(benchmark::State& state, MixOp op, pixman_op_t reference)
{
    Buffers& b = buffers();
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, b.lower->argb(), kWidth * 4);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, b.upper->argb(), kWidth * 4);
    std::vector<double> ratios, ours, theirs;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        b.lower->mix(*b.lower, *b.upper, nullptr, 0, op, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        pixman_image_composite32(reference, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        const double a = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double r = std::chrono::duration<double, std::milli>(t2 - t1).count();
        ours.push_back(a);
        theirs.push_back(r);
        ratios.push_back(a / r);
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    benchpaired::report(state, ours, theirs, ratios);
}

// The same in turns for the masked Addition: beside pixman's ADD through
// the same a8 mask, or beside the masked floor. The buffers are set back
// before every iteration (outside the timing), so that neither side meets
// an image the other has saturated.
void benchPairedMasked(benchmark::State& state, bool againstFloor)
{
    Buffers& b = buffers();
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, b.lower->argb(), kWidth * 4);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, b.upper->argb(), kWidth * 4);
    pixman_image_t* mask =
        pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, reinterpret_cast<uint32_t*>(b.mask.data()), kWidth);
    std::vector<double> ratios, ours, theirs;
    for (auto _ : state) {
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        b.lower->mix(*b.lower, *b.upper, b.mask.data(), 0, mixop::Addition, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
        const auto t2 = std::chrono::steady_clock::now();
        if (againstFloor)
            floorPass(b, true);
        else
            pixman_image_composite32(PIXMAN_OP_ADD, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
        const auto t3 = std::chrono::steady_clock::now();
        const double a = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double r = std::chrono::duration<double, std::milli>(t3 - t2).count();
        ours.push_back(a);
        theirs.push_back(r);
        ratios.push_back(a / r);
    }
    pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    benchpaired::report(state, ours, theirs, ratios);
}

struct MixCase {
    const char* group;
    const char* name;
    MixOp op;
    pixman_op_t reference;  // PIXMAN_OP_CLEAR: none
};

const MixCase kCases[] = {
    {"arithmetic", "Addition", mixop::Addition, PIXMAN_OP_ADD},
    {"arithmetic", "Multiply", mixop::Multiply, PIXMAN_OP_MULTIPLY},
    {"arithmetic", "Difference", mixop::Difference, PIXMAN_OP_DIFFERENCE},
    {"arithmetic", "Normal", mixop::Normal, PIXMAN_OP_CLEAR},
    {"arithmetic", "Xor", mixop::Xor, PIXMAN_OP_CLEAR},
    {"arithmetic", "Red", mixop::Red, PIXMAN_OP_CLEAR},
    {"arithmetic", "Divide", mixop::Divide, PIXMAN_OP_CLEAR},
    {"whole-pixel", "Lighter", mixop::Lighter, PIXMAN_OP_CLEAR},
    {"hsv", "Color", mixop::Color, PIXMAN_OP_CLEAR},
    {"hsv", "Value", mixop::Value, PIXMAN_OP_CLEAR},
};

int registerAll()
{
    benchmark::RegisterBenchmark("floor/plain", benchFloor, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/mask", benchFloor, true)->Unit(benchmark::kMillisecond);
    for (const MixCase& c : {MixCase{"arithmetic", "Addition", mixop::Addition, PIXMAN_OP_ADD},
                             MixCase{"arithmetic", "Normal", mixop::Normal, PIXMAN_OP_ADD},
                             MixCase{"arithmetic", "Xor", mixop::Xor, PIXMAN_OP_ADD}})
        benchmark::RegisterBenchmark((std::string("paired/") + c.name + "/pixman-ADD").c_str(), benchPaired, c.op,
                                     c.reference)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(41);
    benchmark::RegisterBenchmark("paired/Addition-mask/pixman-ADD-mask", benchPairedMasked, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(41);
    benchmark::RegisterBenchmark("paired/Addition-mask/floor-mask", benchPairedMasked, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(41);
    for (const MixCase& c : kCases) {
        for (bool masked : {false, true}) {
            const std::string tail = std::string(c.group) + "/" + c.name + (masked ? "/mask" : "/plain");
            benchmark::RegisterBenchmark(("mix/" + tail).c_str(), benchMix, c.op, masked, 0)
                ->Unit(benchmark::kMillisecond);
            if (c.reference != PIXMAN_OP_CLEAR)
                benchmark::RegisterBenchmark(("pixman/" + tail).c_str(), benchPixman, c.reference, masked)
                    ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("mix/" + std::string(c.group) + "/" + c.name + "/37%").c_str(), benchMix, c.op,
                                     false, 37)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("mixColors/" + std::string(c.group) + "/" + c.name).c_str(), benchMixColors,
                                     c.op)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}

const int kRegistered = registerAll();

}  // namespace

BENCHMARK_MAIN();
