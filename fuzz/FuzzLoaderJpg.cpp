// The JPEG and KVB loaders on the input after its first byte: an even first
// byte reads the rest as a JPEG file, an odd one as a KVB file. Open without
// and with a preview, then readPixels into buffers made for the descriptor.

#include <cstddef>
#include <cstdint>

#include "LoaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const GImageFormat format = (data[0] & 1) ? kFormatKVB : kFormatJPG;
    fuzzloader::fuzzLoader(format, data + 1, size - 1);
    return 0;
}
