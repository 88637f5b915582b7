// The PNG loader (libpng through the loader's stream callbacks and its
// setjmp wrapper) on the input from memory.

#include <cstddef>
#include <cstdint>

#include "FileLoaderFromMemory.h"
#include "GImageLoaderPNG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzloader::fuzzFromMemory<GImageLoaderPNG>(data, size);
    return 0;
}
