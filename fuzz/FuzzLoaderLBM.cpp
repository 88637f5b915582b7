// The IFF/LBM loader on the input: open without and with a preview, then
// readPixels, as the loader service runs it.

#include <cstddef>
#include <cstdint>

#include "LoaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzloader::fuzzLoader(kFormatLBM, data, size);
    return 0;
}
