// PixMap::read over arbitrary bytes: an accepted record's storage must hold
// exactly its size, and a stored length must never allocate past what the
// stream holds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GStream.h"
#include "PixMapARGB32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    GMemStream in(copy.data(), static_cast<int>(copy.size()), GStream::AccessRead);
    PixMapARGB32 map(GSize(1, 1));
    while (map.read(in)) {
        if (map.byteCount() > int64_t(size))
            __builtin_trap();
        // Touch every byte the size claims, so a short block shows as an overread.
        volatile uint32_t sum = 0;
        for (int64_t i = 0; i < map.byteCount(); ++i)
            sum = sum + map.pixels()[i];
        (void)sum;
    }
    return 0;
}
