// The Photo CD loader on the input. A Photo CD file holds at least its three
// plain packs (786432 bytes); an input with an odd first byte is padded with
// zeros to that size, so small inputs reach the pack decoding, while one
// with an even first byte stays as it is, for the size test.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LoaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kPlainPacks = 786432;
    std::vector<uint8_t> file(data, data + size);
    if (size > 0 && (data[0] & 1) && file.size() < kPlainPacks)
        file.resize(kPlainPacks, 0);
    fuzzloader::fuzzLoader(kFormatPCD, file.data(), file.size());
    return 0;
}
