// LoaderSrv::loadSelection over the input as a mask file, into a small
// picture: a loaded mask must leave the selection's bounds on its bytes.

#include <cstddef>
#include <cstdint>

#include "LoaderHarness.h"
#include "LoaderSrv.h"
#include "PlatMessage.h"
#include "Selection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static plat::RecordingMessageSink quiet;
    plat::setMessageSink(&quiet);
    quiet.clear();
    static LoaderSrv service(new GImageLoaderPool(std::vector<GImageLoaderPool::LoaderFactory>{}), nullptr);
    fuzzloader::TempInput input(data, size);
    if (input.path().isEmpty())
        return 0;
    GH::Picture picture(GSize(7, 5));
    if (service.loadSelection(input.path(), &picture)) {
        Selection* selection = picture.selection();
        const ClipRect bounds = selection->bounds();
        for (int32_t y = 0; y < selection->height(); ++y)
            for (int32_t x = 0; x < selection->width(); ++x)
                if (selection->valueAt(GPoint(x, y)) && !bounds.contains(GPoint(x, y)))
                    __builtin_trap();
    }
    return 0;
}
