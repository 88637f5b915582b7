// The PCX loader on the input, as the loader service runs it: open without and
// with a preview, then readPixels into buffers made for its descriptor.

#include <cstddef>
#include <cstdint>

#include "LoaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzloader::fuzzLoader(kFormatPCX, data, size);
    return 0;
}
