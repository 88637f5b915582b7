// The skin service's construction, which runs at every program start: the
// four built-in skins from the resource table and the nine skin files the
// build lays out beside ghtool, each decoded and cut into its pieces.

#include <benchmark/benchmark.h>

#include "GModule.h"
#include "LoaderSrv.h"
#include "PlatResource.h"
#include "SkinSrv.h"

namespace {

void BM_SkinSrvConstruction(benchmark::State& state)
{
    initAppModule(plat::programInstance());
    LoaderSrv loader;
    for (auto _ : state) {
        SkinSrv service(GH_PROGRAM_FOLDER, loader);
        benchmark::DoNotOptimize(service.controlsSkin);
    }
}
BENCHMARK(BM_SkinSrvConstruction)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
