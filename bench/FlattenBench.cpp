// Picture::flatten of a 4000 x 3000 picture with three 2000 x 1500 objects
// (one stamp each), beside pixman compositing the same three buffers OVER
// the same background at the same places, one thread each. Before every
// iteration, outside the timing, both start again from the same background
// (and the picture gets its three objects back).

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "Picture.h"
#include "PixMapARGB32.h"

namespace {

// Times the merging of three objects into a background, once through GH::Picture and once through
// pixman. Both benchmarks read their pixels from one shared Scene and leave it unchanged: each
// copies the background into a target of its own while the clock is paused, because a run
// overwrites that target.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kObjectWidth = 2000;
constexpr int kObjectHeight = 1500;
const GPoint kPlaces[3] = {GPoint(100, 100), GPoint(1500, 800), GPoint(2500, 1400)};

struct Scene {
    std::unique_ptr<PixMapARGB32> background{new PixMapARGB32(GSize(kWidth, kHeight))};
    std::unique_ptr<PixMapARGB32> objects[3];

    Scene()
    {
        std::mt19937 random(21);
        for (int64_t i = 0; i < int64_t(kWidth) * kHeight; ++i)
            background->argb()[i] = random() | 0xFF000000u;
        // Unlike the background, the objects keep a random alpha byte, so compositing has real
        // blending to do.
        for (auto& o : objects) {
            o.reset(new PixMapARGB32(GSize(kObjectWidth, kObjectHeight)));
            for (int64_t i = 0; i < int64_t(kObjectWidth) * kObjectHeight; ++i)
                o->argb()[i] = random();
        }
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

void setRate(benchmark::State& state)
{
    // Counts the full object area, 3 x 2000 x 1500 = 9 MP an iteration, including the part of the
    // third object beyond the right edge (2500 + 2000 > 4000).
    state.counters["MP/s"] = benchmark::Counter(3.0 * kObjectWidth * kObjectHeight / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void benchFlatten(benchmark::State& state)
{
    Scene& s = scene();
    GH::Picture picture(GSize(kWidth, kHeight));
    for (auto _ : state) {
        state.PauseTiming();
        picture.background()->image()->copyFrom(*s.background);
        for (int i = 0; i < 3; ++i) {
            auto* o = new GH::Object(kPlaces[i], s.objects[i]->size(), &picture);
            o->image()->copyFrom(*s.objects[i]);
            picture.insertLayer(o, -1);
        }
        state.ResumeTiming();
        picture.flatten();
        benchmark::ClobberMemory();
    }
    setRate(state);
}

void benchPixmanOver(benchmark::State& state)
{
    Scene& s = scene();
    PixMapARGB32 target{GSize(kWidth, kHeight)};
    // Wraps target's pixels without owning them, so refilling target in the loop also resets what
    // dst shows.
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, target.argb(), kWidth * 4);
    pixman_image_t* src[3];
    for (int i = 0; i < 3; ++i)
        src[i] = pixman_image_create_bits(PIXMAN_a8r8g8b8, kObjectWidth, kObjectHeight, s.objects[i]->argb(),
                                          kObjectWidth * 4);
    for (auto _ : state) {
        state.PauseTiming();
        target.copyFrom(*s.background);
        state.ResumeTiming();
        // The order matters where objects overlap: the first reaches (2100, 1600) and the second
        // starts at (1500, 800).
        for (int i = 0; i < 3; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, src[i], nullptr, dst, 0, 0, 0, 0, kPlaces[i].x, kPlaces[i].y,
                                     kObjectWidth, kObjectHeight);
        benchmark::ClobberMemory();
    }
    // Releases only the pixman wrappers; the pixels still belong to the Scene and target.
    for (pixman_image_t* i : src)
        pixman_image_unref(i);
    pixman_image_unref(dst);
    setRate(state);
}

BENCHMARK(benchFlatten)->Unit(benchmark::kMillisecond);
BENCHMARK(benchPixmanOver)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
