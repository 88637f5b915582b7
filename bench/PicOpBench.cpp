// The whole-picture backup of the undo: a 4000 x 3000 picture with three
// objects written to a temporary file and restored from it, beside the same
// bytes written and read through the same temporary-file stream in one block
// (the file system's own speed, so the ratio is the snapshot's overhead);
// and the undo of a flood fill on that picture (the second backup and the
// restore of the first). "MB/s" counts the snapshot's bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BenchMemory.h"
#include "EffectDoubles.h"
#include "GFileStream.h"
#include "MagicWand.h"
#include "PicOpPicture.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "Selection.h"

namespace {

std::unique_ptr<GH::Picture> bigPicture()
{
    auto p = std::make_unique<GH::Picture>(GSize(4000, 3000));
    uint32_t* bg = p->background()->image()->argb();
    for (int64_t k = 0; k < int64_t(4000) * 3000; ++k)
        bg[k] = 0xFF000000u | (k % 4000 < 2000 ? 0x204060u : uint32_t(k * 2654435761u) >> 8);
    const GSize sizes[3] = {GSize(800, 600), GSize(1200, 900), GSize(400, 1500)};
    for (int i = 0; i < 3; ++i) {
        auto* o = new GH::Object(GPoint(300 + 900 * i, 200 + 400 * i), sizes[i], p.get());
        o->fill(GColor(uint8_t(40 * i), 128, 200, 255));
        p->insertLayer(o, i + 1);
    }
    p->selection()->selectRectangle(0, ClipRect(100, 100, 1900, 2900), 0);
    return p;
}

void BM_SnapshotBackup(benchmark::State& state)
{
    auto p = bigPicture();
    GH::PicOpCropPicture op(p.get(), ClipRect(0, 0, 10, 10));
    const benchmem::Meter meter;
    int64_t bytes = 0;
    for (auto _ : state) {
        GTmpFileStream file;
        if (!op.writeBackup(file))
            state.SkipWithError("backup failed");
        bytes += file.tell();
    }
    state.SetBytesProcessed(bytes);
    meter.report(state);
}
BENCHMARK(BM_SnapshotBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnapshotRestore(benchmark::State& state)
{
    auto p = bigPicture();
    GH::PicOpCropPicture op(p.get(), ClipRect(0, 0, 10, 10));
    GTmpFileStream file;
    op.writeBackup(file);
    const int32_t size = file.tell();
    const benchmem::Meter meter;
    for (auto _ : state) {
        file.seek(0, GStream::OriginBegin);
        if (!op.restoreBackup(file))
            state.SkipWithError("restore failed");
    }
    state.SetBytesProcessed(int64_t(size) * state.iterations());
    meter.report(state);
}
BENCHMARK(BM_SnapshotRestore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the snapshot's number of bytes in one write and one read.
void BM_RawFileWriteRead(benchmark::State& state)
{
    auto p = bigPicture();
    GH::PicOpCropPicture op(p.get(), ClipRect(0, 0, 10, 10));
    int32_t size = 0;
    {
        GTmpFileStream file;
        op.writeBackup(file);
        size = file.tell();
    }
    std::vector<uint8_t> block(size_t(size), 7);
    const bool reading = state.range(0) != 0;
    GTmpFileStream kept;
    kept.write(block.data(), size);
    const benchmem::Meter meter;
    for (auto _ : state) {
        if (reading) {
            kept.seek(0, GStream::OriginBegin);
            benchmark::DoNotOptimize(kept.read(block.data(), size));
        } else {
            GTmpFileStream file;
            benchmark::DoNotOptimize(file.write(block.data(), size));
        }
    }
    state.SetBytesProcessed(int64_t(size) * state.iterations());
    meter.report(state);
}
BENCHMARK(BM_RawFileWriteRead)->Arg(0)->Arg(1)->ArgName("read")->Unit(benchmark::kMillisecond)->UseRealTime();

// Undo of a paint-bucket fill of the left half: backup B of the filled
// picture, then the restore of backup A.
void BM_FloodFillUndo(benchmark::State& state)
{
    doubles::InstalledServices services;
    services.paintColor.colour = GColor(250, 10, 10, 255);
    auto p = bigPicture();
    p->selection()->clear();
    WandTolerance params;
    params.tolerance1 = params.tolerance2 = params.tolerance3 = 10;
    GH::PicOpFloodFill op(p.get(), 1, 0, GPoint(10, 10), params, 0, 0);
    int64_t bytes = 0;
    const benchmem::Meter meter;
    for (auto _ : state) {
        state.PauseTiming();
        auto first = std::make_unique<GTmpFileStream>();
        op.writeBackup(*first);
        if (!op.doOp())
            state.SkipWithError("fill failed");
        state.ResumeTiming();
        GTmpFileStream second;
        op.writeBackup(second);
        first->seek(0, GStream::OriginBegin);
        if (!op.restoreBackup(*first))
            state.SkipWithError("undo failed");
        bytes += second.tell();
    }
    state.SetBytesProcessed(bytes);
    meter.report(state);
}
BENCHMARK(BM_FloodFillUndo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
