// The TIFF loader (libtiff through TIFFClientOpen over a GStream, the RGBA
// interface and the preview's strip blocks) on the input from memory.

#include <cstddef>
#include <cstdint>

#include "FileLoaderFromMemory.h"
#include "GImageLoaderTIF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzloader::fuzzFromMemory<GImageLoaderTIF>(data, size);
    return 0;
}
