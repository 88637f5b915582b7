// The picture view composing a whole picture into a back buffer (a picture
// window's pass without a canvas), at 100 % and 33 %, beside the memory floor
// of the same work on one thread: every source byte read once (a 64-bit sum
// over the four layer images) and every back-buffer byte written once (a
// memset). The picture is 6000 x 4000 with an opaque random background and
// three 3000 x 2000 objects (Normal, Normal at 40 %, Multiplikation), opaque
// but for a feathered border, and a selection; monitor gamma is off.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "BenchMemory.h"
#include "BenchPaired.h"

#include "Config.h"
#include "Layer.h"
#include "MixOp.h"
#include "Picture.h"
#include "PictureView.h"
#include "PixMapARGB32.h"
#include "ViewRecords.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kObjectWidth = 3000;
constexpr int kObjectHeight = 2000;
constexpr int kFeather = 24;

struct ObjectPlan {
    GPoint place;
    MixOp mixOp;
    int transparency;
};
const ObjectPlan kObjects[3] = {
    {GPoint(300, 200), mixop::Normal, 0},
    {GPoint(2500, 1200), mixop::Normal, 40},
    {GPoint(1200, 1900), mixop::Multiply, 0},
};

struct Scene {
    std::unique_ptr<GH::Picture> picture;

    Scene()
    {
        GH::installPictureViewFactory();
        picture = std::make_unique<GH::Picture>(GSize(kWidth, kHeight));
        std::mt19937 random(92);
        PixMapARGB32& bg = *picture->background()->image();
        for (int64_t i = 0; i < int64_t(kWidth) * kHeight; ++i)
            bg.argb()[i] = random() | 0xFF000000u;
        for (const ObjectPlan& plan : kObjects) {
            auto* o = new GH::Object(plan.place, GSize(kObjectWidth, kObjectHeight), picture.get());
            for (int y = 0; y < kObjectHeight; ++y)
                for (int x = 0; x < kObjectWidth; ++x) {
                    const int edge = std::min({x, y, kObjectWidth - 1 - x, kObjectHeight - 1 - y});
                    const uint32_t alpha = edge >= kFeather ? 255u : uint32_t(edge * 255 / kFeather);
                    o->image()->argb()[int64_t(y) * kObjectWidth + x] = (random() & 0xFFFFFFu) | alpha << 24;
                }
            o->setMixOp(plan.mixOp);
            o->setTransparency(plan.transparency);
            picture->insertLayer(o, -1);
        }
        picture->selectRectangleNoUndo(0, ClipRect(1000, 800, 5000, 3500), 0);
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

GSize zoomedSize(double zoom)
{
    return GSize(int32_t(kWidth * zoom), int32_t(kHeight * zoom));
}

double zoomOf(const benchmark::State& state)
{
    return state.range(0) / 100.0;
}

// The floor's work once: every source byte read, every back-buffer byte
// written.
void floorPass(const GH::Picture& picture, PixMapARGB32& back)
{
    uint64_t sum = 0;
    for (int i = 0; i < picture.layerCount(); ++i) {
        const PixMapARGB32& image = *picture.layer(i)->image();
        const auto* p = reinterpret_cast<const uint64_t*>(image.pixels());
        const int64_t n = int64_t(image.width()) * image.height() / 2;
        for (int64_t k = 0; k < n; ++k)
            sum += p[k];
    }
    benchmark::DoNotOptimize(sum);
    std::memset(back.pixels(), int(sum & 0xFF), size_t(int64_t(back.width()) * back.height() * 4));
    benchmark::ClobberMemory();
}

// The scene's view with a back buffer of the zoomed picture's size, and the
// request that composes all of it; none (the benchmark skipped) without one.
GH::PictureView* prepareCompose(benchmark::State& state, FrameRenderRequest& r)
{
    theConfig.gammaEnabled = false;
    Scene& s = scene();
    const double zoom = zoomOf(state);
    const GSize client = zoomedSize(zoom);
    GH::PictureView* view = GH::PictureView::of(s.picture.get());
    if (!view->setBackBufferSize(client)) {
        state.SkipWithError("no back buffer");
        return nullptr;
    }
    r.picture = s.picture.get();
    r.clipRect = GRect(client);
    r.clientSize = client;
    r.zoom = zoom;
    return view;
}

void BM_ViewCompose(benchmark::State& state)
{
    FrameRenderRequest r;
    GH::PictureView* prepared = prepareCompose(state, r);
    if (!prepared)
        return;
    GH::PictureView& view = *prepared;
    const GSize client = r.clientSize;
    // Fresh pages fault on their first touch: that belongs to the
    // allocation, not to the work.
    view.renderFrame(r);
    for (auto _ : state) {
        view.renderFrame(r);
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] = benchmark::Counter(double(client.width) * client.height / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ViewFloor(benchmark::State& state)
{
    Scene& s = scene();
    const GSize client = zoomedSize(zoomOf(state));
    PixMapARGB32 back(client);
    std::memset(back.pixels(), 0, size_t(int64_t(client.width) * client.height * 4));
    for (auto _ : state)
        floorPass(*s.picture, back);
}

// The compose and the floor in turns, each timed on its own: the median of
// the per-iteration ratios, which the drifting load of a shared machine
// moves far less than two benchmarks run apart. Both back buffers are
// touched before the loop, and the page faults and the resident peak of
// the loop are counted apart ("faults", "peak_MB").
void BM_ViewPaired(benchmark::State& state)
{
    FrameRenderRequest r;
    GH::PictureView* prepared = prepareCompose(state, r);
    if (!prepared)
        return;
    GH::PictureView& view = *prepared;
    const GSize client = r.clientSize;
    PixMapARGB32 back(client);
    view.renderFrame(r);
    floorPass(*r.picture, back);
    std::vector<double> ratios, composes, floors;
    for (std::vector<double>* v : {&ratios, &composes, &floors})
        v->reserve(size_t(state.max_iterations));
    const benchmem::Meter meter;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        view.renderFrame(r);
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        floorPass(*r.picture, back);
        const auto t2 = std::chrono::steady_clock::now();
        const double a = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double b = std::chrono::duration<double, std::milli>(t2 - t1).count();
        composes.push_back(a);
        floors.push_back(b);
        ratios.push_back(a / b);
    }
    meter.report(state);
    benchpaired::report(state, composes, floors, ratios);
}

BENCHMARK(BM_ViewCompose)->Arg(100)->Arg(33)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFloor)->Arg(100)->Arg(33)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewPaired)->Arg(100)->Arg(33)->Unit(benchmark::kMillisecond)->Iterations(41);

}  // namespace

BENCHMARK_MAIN();
