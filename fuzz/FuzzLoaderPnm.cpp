// The three portable anymap loaders: the first input byte picks PBM, PGM or
// PPM, the rest is the file, run as the loader service would (open without
// and with a preview, then readPixels).

#include <cstddef>
#include <cstdint>

#include "LoaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const GImageFormat formats[] = {kFormatPBM, kFormatPGM, kFormatPPM};
    fuzzloader::fuzzLoader(formats[data[0] % 3], data + 1, size - 1);
    return 0;
}
