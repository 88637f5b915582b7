// The panorama merge of four 3000 x 2000 pictures with overlaps of 300
// columns and small shifts: the strip path (more than 1000 columns, four or
// more entries). No reference library joins with this blend rule; the
// counter "MB/s" is of the output bytes.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Layer.h"
#include "Picture.h"
#include "PictureMerge.h"
#include "PixMapARGB32.h"

namespace {

void BM_MergePicturesFourWide(benchmark::State& state)
{
    const bool fromPicture = state.range(0) != 0;
    std::vector<std::unique_ptr<GH::Picture>> pictures;
    std::vector<std::unique_ptr<MergeElem>> elems;
    MergeElemList list;
    for (int i = 0; i < 4; ++i) {
        auto picture = std::make_unique<GH::Picture>(GSize(3000, 2000));
        uint32_t* p = picture->background()->image()->argb();
        for (int64_t k = 0; k < int64_t(3000) * 2000; ++k)
            p[k] = 0xFF000000u | (uint32_t(k * 2654435761u) >> 8);
        auto elem = std::make_unique<MergeElem>();
        if (fromPicture) {
            elem->picture = picture.get();
            elem->fromPicture = 1;
        } else {
            elem->width = 3000;
            elem->height = 2000;
            elem->pixels.assign(p, p + int64_t(3000) * 2000);
        }
        elem->overlap = i ? 300 : 0;
        elem->verticalShift = i % 2 ? 12 : -7;
        list.append(elem.get());
        elems.push_back(std::move(elem));
        pictures.push_back(std::move(picture));
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        std::unique_ptr<GH::Picture> merged(mergePictures(list, false));
        benchmark::DoNotOptimize(merged.get());
        bytes += int64_t(merged->width()) * merged->height() * 4;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MergePicturesFourWide)->Arg(0)->Arg(1)->ArgName("fromPicture")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
