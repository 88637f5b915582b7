// The pixel-map transforms on a 4000 x 3000 ARGB picture: the free rotation
// by 7 degrees beside libvips's vips_similarity (bilinear, one thread, as
// ours), and the quarter turns and flips in bytes per second beside a memcpy
// of the same bytes, with the first-touch cost of a fresh block apart. The
// alternating turn pairs use the pixel maps' allocator on both sides (huge
// pages where the kernel has them); the "Heap" pairs use the C heap on both.

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "BenchPaired.h"
#include "MemSrv.h"
#include "PixMapARGB32.h"
#include "PixTransform.h"
#include "VipsRef.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int64_t kBytes = int64_t(kWidth) * kHeight * 4;
constexpr double kAngle = 7 * 3.14159265358979323846 / 180;

// A photo-like picture is not needed: every path costs the same whatever
// the values; random bytes keep the compiler from seeing through them.
const std::vector<uint8_t>& picture()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(static_cast<size_t>(kBytes));
        std::mt19937 random(13);
        for (uint8_t& v : b)
            v = uint8_t(random());
        return b;
    }();
    return bytes;
}

void BM_RotateFree7(benchmark::State& state)
{
    const bool inner = state.range(0) != 0;
    const GColor black(0, 0, 0, 255);
    for (auto _ : state) {
        state.PauseTiming();
        PixMapARGB32 map(picture().data(), kWidth, kHeight);
        state.ResumeTiming();
        map.rotate(inner, kAngle, 0, 100, black);
        benchmark::DoNotOptimize(map.pixels());
        state.counters["Mpix/s"] = benchmark::Counter(double(map.width()) * map.height() / 1e6,
                                                      benchmark::Counter::kIsIterationInvariantRate);
    }
}
BENCHMARK(BM_RotateFree7)->Arg(0)->Arg(1)->ArgName("inner")->Unit(benchmark::kMillisecond)->UseRealTime();

// The sampling alone, into a block allocated once: on a machine where first
// touching fresh pages is slow, the figure above is mostly page faults.
void BM_RotateRows7(benchmark::State& state)
{
    const RotationPlan plan = planRotation(GSize(kWidth, kHeight), kAngle, state.range(0) != 0);
    std::vector<uint8_t> dst(size_t(int64_t(plan.dstSize.width) * plan.dstSize.height * 4));
    const uint8_t black[4] = {0, 0, 0, 255};
    for (auto _ : state) {
        for (int32_t y = 0; y < plan.dstSize.height; ++y)
            rotateRow(plan, picture().data(), y, dst.data() + int64_t(y) * plan.dstSize.width * 4, black, nullptr,
                      nullptr);
        benchmark::DoNotOptimize(dst.data());
        state.counters["Mpix/s"] = benchmark::Counter(double(plan.dstSize.width) * plan.dstSize.height / 1e6,
                                                      benchmark::Counter::kIsIterationInvariantRate);
    }
}
BENCHMARK(BM_RotateRows7)->Arg(0)->Arg(1)->ArgName("inner")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VipsSimilarity7(benchmark::State& state)
{
    const vipsref::Image in(picture().data(), kWidth, kHeight, 4);
    for (auto _ : state) {
        int w = 0, h = 0;
        std::string error;
        if (!in.similarity(7.0, w, h, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.counters["Mpix/s"] =
            benchmark::Counter(double(w) * h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    }
}
BENCHMARK(BM_VipsSimilarity7)->Unit(benchmark::kMillisecond)->UseRealTime();

enum class Move { Memcpy, TurnLeft, TurnRight, FlipH, FlipV };

// The kernels alone, into a block allocated and touched once, so the figure
// is the pixel moving and not the page faults of a new block. The second
// argument is the bytes of a pixel: 4 for the ARGB maps, 1 for a channel
// (of the same 4000 x 3000 pixels).
void BM_Move(benchmark::State& state)
{
    const Move move = Move(state.range(0));
    const int bpp = int(state.range(1));
    const int64_t bytes = int64_t(kWidth) * kHeight * bpp;
    std::vector<uint8_t> src(picture().begin(), picture().begin() + bytes);
    std::vector<uint8_t> dst(src.size());
    const benchmem::Meter meter;
    for (auto _ : state) {
        switch (move) {
        case Move::Memcpy: std::memcpy(dst.data(), src.data(), src.size()); break;
        case Move::TurnLeft: turnQuarter(src.data(), kWidth, kHeight, dst.data(), bpp, false); break;
        case Move::TurnRight: turnQuarter(src.data(), kWidth, kHeight, dst.data(), bpp, true); break;
        case Move::FlipH: mirrorRows(src.data(), kWidth, kHeight, bpp); break;
        case Move::FlipV: mirrorColumns(src.data(), kWidth, kHeight, bpp); break;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::DoNotOptimize(src.data());
        benchmark::ClobberMemory();
    }
    meter.report(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_Move)
    ->ArgsProduct({{int(Move::Memcpy), int(Move::TurnLeft), int(Move::TurnRight), int(Move::FlipH), int(Move::FlipV)},
                   {4, 1}})
    ->ArgNames({"memcpy0_left1_right2_flipH3_flipV4", "bpp"})
    ->Unit(benchmark::kMillisecond);

// A block of the pixel maps' own allocator, as a map's storage gets it
// (from 2 MB on, 2 MB-aligned and in huge pages where the kernel has them),
// holding the first `bytes` of the picture: every page is touched here,
// before any timing.
std::unique_ptr<MemChunk> pixelBlock(int64_t bytes)
{
    std::unique_ptr<MemChunk> block(MemSrv::current().newChunk(int32_t(bytes), false));
    if (block)
        std::memcpy(block->data(), picture().data(), size_t(bytes));
    return block;
}

// One turn and one memcpy of the same bytes, each timed on its own, from
// and into the same two blocks.
template <typename Move>
void pairOnce(Move&& move, uint8_t* src, uint8_t* dst, std::vector<double>& turns, std::vector<double>& copies,
              std::vector<double>& ratios, int64_t bytes)
{
    const auto t0 = std::chrono::steady_clock::now();
    move();
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    std::memcpy(dst, src, size_t(bytes));
    benchmark::ClobberMemory();
    const auto t2 = std::chrono::steady_clock::now();
    const double a = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double b = std::chrono::duration<double, std::milli>(t2 - t1).count();
    turns.push_back(a);
    copies.push_back(b);
    ratios.push_back(a / b);
}

// The loop of the paired turn benchmarks over two blocks of `bytes`.
void turnsBesideMemcpy(benchmark::State& state, uint8_t* from, uint8_t* to, bool clockwise, int bpp, int64_t bytes)
{
    std::vector<double> ratios, turns, copies;
    for (auto _ : state)
        pairOnce([&] { turnQuarter(from, kWidth, kHeight, to, bpp, clockwise); }, from, to, turns, copies, ratios,
                 bytes);
    benchmark::DoNotOptimize(to);
    benchpaired::report(state, turns, copies, ratios);
}

// A turn and a memcpy of the same bytes in turns, each timed on its own:
// the median of the per-iteration ratios, which the drifting load of a
// shared machine moves far less than two benchmarks run apart. Both sides
// read and write the same two blocks of the pixel maps' allocator, whose
// pages were all touched before the loop, so both meet the same caches,
// the same page sizes and no page faults.
void BM_TurnPaired(benchmark::State& state)
{
    const bool clockwise = state.range(0) != 0;
    const int bpp = int(state.range(1));
    const int64_t bytes = int64_t(kWidth) * kHeight * bpp;
    const std::unique_ptr<MemChunk> src = pixelBlock(bytes);
    const std::unique_ptr<MemChunk> dst = pixelBlock(bytes);
    if (!src || !dst) {
        state.SkipWithError("no memory");
        return;
    }
    turnsBesideMemcpy(state, src->data(), dst->data(), clockwise, bpp, bytes);
}
BENCHMARK(BM_TurnPaired)
    ->ArgsProduct({{0, 1}, {4, 1}})
    ->ArgNames({"clockwise", "bpp"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(101);

// The same with both sides in blocks of the C heap (small pages, 16-byte
// aligned), touched before the loop: what the turns do where the pixel
// blocks get no huge pages.
void BM_TurnPairedHeap(benchmark::State& state)
{
    const bool clockwise = state.range(0) != 0;
    const int bpp = int(state.range(1));
    const int64_t bytes = int64_t(kWidth) * kHeight * bpp;
    std::vector<uint8_t> src(picture().begin(), picture().begin() + bytes);
    std::vector<uint8_t> dst(src.size());
    turnsBesideMemcpy(state, src.data(), dst.data(), clockwise, bpp, bytes);
}
BENCHMARK(BM_TurnPairedHeap)
    ->ArgsProduct({{0, 1}, {4, 1}})
    ->ArgNames({"clockwise", "bpp"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(101);

// The floor of the 8-bit turn's memory pattern: the pieces of its tiles
// moved band by band (768 rows) and strip by strip from and to the same
// source and destination lines as the counter-clockwise turn, but with no
// bytes rearranged, beside a memcpy in the blocks of BM_TurnPaired. Pieces
// of 16 bytes are the moves of the turn's 16 x 16 blocks; pieces of 64
// are whole lines of 64 x 64 tiles moved in 32-byte halves (where the
// processor has AVX2, 16-byte quarters else), the least a turn could do.
// What this costs above the memcpy no arrangement of bytes inside a tile
// wins back.
template <int Piece, typename Move>
inline __attribute__((always_inline)) void moveTurnPattern(const uint8_t* from, uint8_t* to, Move move)
{
    constexpr int32_t kBand = 768;
    const int32_t w0 = kWidth - kWidth % Piece;
    const int32_t h0 = kHeight - kHeight % Piece;
    for (int32_t y = 0; y < h0; y += kBand) {
        const int32_t yEnd = std::min(h0, y + kBand);
        for (int32_t x = w0 - Piece; x >= 0; x -= Piece)
            for (int32_t r = y; r < yEnd; r += Piece)
                for (int32_t i = 0; i < Piece; ++i)
                    move(from + int64_t(r + i) * kWidth + x, to + int64_t(kWidth - 1 - x - i) * kHeight + r);
    }
}

void moveTurnPieces(const uint8_t* from, uint8_t* to)
{
    moveTurnPattern<16>(from, to, [](const uint8_t* s, uint8_t* d) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    });
}

void moveTurnLinesSse2(const uint8_t* from, uint8_t* to)
{
    moveTurnPattern<64>(from, to, [](const uint8_t* s, uint8_t* d) {
        for (int q = 0; q < 64; q += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + q),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + q)));
    });
}

// The loops of moveTurnPattern written out: a lambda would not take the
// function's processor target.
__attribute__((target("avx2"))) void moveTurnLinesAvx2(const uint8_t* from, uint8_t* to)
{
    for (int32_t y = 0; y < kHeight - kHeight % 64; y += 768) {
        const int32_t yEnd = std::min(kHeight - kHeight % 64, y + 768);
        for (int32_t x = kWidth - kWidth % 64 - 64; x >= 0; x -= 64)
            for (int32_t r = y; r < yEnd; r += 64)
                for (int32_t i = 0; i < 64; ++i) {
                    const uint8_t* s = from + int64_t(r + i) * kWidth + x;
                    uint8_t* d = to + int64_t(kWidth - 1 - x - i) * kHeight + r;
                    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
                    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), low);
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), high);
                }
    }
}

void BM_Turn8PatternFloor(benchmark::State& state)
{
    const int piece = int(state.range(0));
    const int64_t bytes = int64_t(kWidth) * kHeight;
    const std::unique_ptr<MemChunk> src = pixelBlock(bytes);
    const std::unique_ptr<MemChunk> dst = pixelBlock(bytes);
    if (!src || !dst) {
        state.SkipWithError("no memory");
        return;
    }
    uint8_t* from = src->data();
    uint8_t* to = dst->data();
    std::vector<double> ratios, floors, copies;
    __builtin_cpu_init();
    void (*const moves)(const uint8_t*, uint8_t*) =
        piece == 16 ? moveTurnPieces : __builtin_cpu_supports("avx2") ? moveTurnLinesAvx2 : moveTurnLinesSse2;
    for (auto _ : state)
        pairOnce([&] { moves(from, to); }, from, to, floors, copies, ratios, bytes);
    benchmark::DoNotOptimize(to);
    benchpaired::report(state, floors, copies, ratios);
}
BENCHMARK(BM_Turn8PatternFloor)->Arg(16)->Arg(64)->ArgName("piece")->Unit(benchmark::kMillisecond)->Iterations(101);

// What a turn through the maps pays besides the kernel: a fresh block of
// the picture's size from the system, every page touched once.
void BM_FreshBlockFirstTouch(benchmark::State& state)
{
    const benchmem::Meter meter;
    for (auto _ : state) {
        uint8_t* block = static_cast<uint8_t*>(std::malloc(size_t(kBytes)));
        for (int64_t i = 0; i < kBytes; i += 4096)
            block[i] = 1;
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    meter.report(state);
}
BENCHMARK(BM_FreshBlockFirstTouch)->Unit(benchmark::kMillisecond);

// The same through the maps, with the new block of a turn included.
void BM_MapTurn(benchmark::State& state)
{
    PixMapARGB32 map(picture().data(), kWidth, kHeight);
    const benchmem::Meter meter;
    for (auto _ : state) {
        map.rotate90();
        benchmark::DoNotOptimize(map.pixels());
    }
    meter.report(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_MapTurn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!vipsref::start(argv[0]))
        return 1;
    benchmark::Initialize(&argc, argv);
    picture();  // made before the clocks run
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vipsref::stop();
    return 0;
}
