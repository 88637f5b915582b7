// Batch scripts over arbitrary bytes: the input is a ".psc" file loaded into
// an action list with the effect library's service. Every record the loader
// keeps must pass its checks, and a loaded list saved and loaded again must
// give the same records.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "BatchScript.h"
#include "EffectSrv.h"
#include "FxTable.h"

namespace {

std::string scratchFolder()
{
    static const std::string path = [] {
        char folder[] = "/tmp/gh-fuzz-batch-script-XXXXXX";
        const char* made = ::mkdtemp(folder);
        return std::string(made ? made : "/tmp");
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GH::EffectSrv* service = [] {
        std::size_t count = 0;
        const GH::EffectClass* rows = fx::effectClasses(count);
        return new GH::EffectSrv("/", rows, count);
    }();
    const std::string input = scratchFolder() + "/input.psc";
    const std::string copy = scratchFolder() + "/copy.psc";
    FILE* f = std::fopen(input.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    BatchActionList list;
    const BatchActionList::LoadResult result = list.loadScript(input.c_str(), service);
    for (int i = 0; i < list.count(); ++i)
        if (!checkBatchRecord(list.record(i), service))
            __builtin_trap();
    if (result == BatchActionList::LoadResult::Loaded && list.saveScript(copy.c_str(), service)) {
        BatchActionList again;
        if (again.loadScript(copy.c_str(), service) != BatchActionList::LoadResult::Loaded ||
            again.count() != list.count())
            __builtin_trap();
        for (int i = 0; i < list.count(); ++i)
            if (again.record(i).bytes() != list.record(i).bytes())
                __builtin_trap();
    }
    std::remove(input.c_str());
    std::remove(copy.c_str());
    return 0;
}
