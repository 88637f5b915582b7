// One after pass of the effect preview box (an 800 x 600 view, 4000 x 3000
// picture, the Gaussian blur at Sigma 5) beside the same work done by hand on
// one thread: the effect applied to what the view shows, mixed, and copied
// into a 32-bit view bitmap. At 1:1 the reference applies the effect once to
// the visible rectangle; at 4:1 (zoom 18) to the 600 row rectangles of 3200
// columns the view samples; at 1:16 (zoom 0) to the 38 visible source rows,
// each once. The pass is timed from the request to the worker's rest.

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "BenchPaired.h"
#include "EffectProvider.h"
#include "FxGaussBlur.h"
#include "PixMapARGB32.h"
#include "PreviewBox.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;

const PixMapARGB32& picture()
{
    static const PixMapARGB32 map = [] {
        PixMapARGB32 m(GSize(kWidth, kHeight));
        std::mt19937 random(120);
        for (int64_t i = 0; i < int64_t(kWidth) * kHeight; ++i)
            m.argb()[i] = uint32_t(random()) | 0xFF000000u;
        return m;
    }();
    return map;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The rows the view samples at the zoom, as the box computes them, with the
// view centred on the picture.
struct ViewRows {
    int x0 = 0, right = 0;
    std::vector<int> rows;
};

// The hand-made pass: the effect on each row rectangle (or once on the whole
// rectangle), the mix, then a copy of each sampled pixel into the bitmap.
void referencePass(FxGaussBlur& fx, PixMapARGB32& result, const ViewRows& v, int64_t s, bool whole,
                   std::vector<uint32_t>& bitmap)
{
    const PixMapARGB32& source = picture();
    if (whole) {
        const ClipRect r(v.x0, v.rows.front(), v.right, v.rows.back() + 1);
        fx.apply(r, result, source, nullptr);
        result.mix(source, result, nullptr, 0, 0, r.left, r.top, r.right, r.bottom);
    } else {
        int last = -1;
        for (int y : v.rows) {
            if (y == last)
                continue;
            last = y;
            const ClipRect r(v.x0, y, v.right, y + 1);
            fx.apply(r, result, source, nullptr);
            result.mix(source, result, nullptr, 0, 0, r.left, r.top, r.right, r.bottom);
        }
    }
    for (int i = 0; i < kViewHeight; ++i) {
        const uint32_t* line = result.argb() + int64_t(v.rows[std::size_t(i)]) * kWidth;
        uint32_t* out = bitmap.data() + int64_t(i) * kViewWidth;
        for (int j = 0; j < kViewWidth; ++j)
            out[j] = line[v.x0 + ((int64_t(j) * s) >> 16)];
    }
    benchmark::DoNotOptimize(bitmap.data());
}

void BM_PreviewPass(benchmark::State& state)
{
    const int zoom = int(state.range(0));
    Application->Initialize();
    TForm host(nullptr);
    host.SetBorderStyle(bsNone);
    host.SetBounds(0, 0, 2 * kViewWidth + 40, kViewHeight + 50);
    host.Show();
    FxGaussBlur fx;
    fx.sigma = 5;
    FxGaussBlur reference;
    reference.sigma = 5;
    EffectProvider provider(fx);
    auto* box = new TPreviewBoxEx3(&host);
    box->SetParent(&host);
    const int w = 2 * kViewWidth + 40, h = kViewHeight + 50;
    box->startEffectPreview(ClipRect(0, 0, kWidth, kHeight), &picture(), nullptr, 0, 0, &provider, w, h, 0, 0);
    int position = zoom;
    box->ZoomBarScroll(box->ZoomBar, scTrack, position);
    auto rest = [box] {
        while (!box->renderIdle())
            std::this_thread::yield();
    };
    rest();

    const int64_t s = zoom >= 15 ? int64_t(zoom - 14) * 65536 : 65536 / (16 - zoom);
    ViewRows v;
    v.x0 = int((int64_t(box->offsetX()) * s) >> 16);
    v.right = int(((int64_t(kViewWidth) * s) >> 16) + v.x0);
    const int y0 = int((int64_t(box->offsetY()) * s) >> 16);
    for (int i = 0; i < kViewHeight; ++i)
        v.rows.push_back(int((int64_t(i) * s) >> 16) + y0);
    PixMapARGB32 result(picture());
    std::vector<uint32_t> bitmap(std::size_t(kViewWidth) * kViewHeight);

    std::vector<double> ours, refs, ratios;
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        box->requestRender();
        rest();
        const double oursMs = msSince(a);
        const Clock::time_point b = Clock::now();
        referencePass(reference, result, v, s, zoom == 15, bitmap);
        const double refMs = msSince(b);
        ours.push_back(oursMs);
        refs.push_back(refMs);
        ratios.push_back(oursMs / refMs);
    }
    state.counters["rows"] = box->lastPassRows();
    benchpaired::report(state, ours, refs, ratios);
    delete box;
}

BENCHMARK(BM_PreviewPass)->Arg(15)->Arg(18)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
