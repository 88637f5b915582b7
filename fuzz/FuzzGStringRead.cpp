// GString::read over arbitrary bytes: a stored length must never read or
// allocate past what the stream holds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GStream.h"
#include "GString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    GMemStream in(copy.data(), static_cast<int>(copy.size()), GStream::AccessRead);
    GString s;
    while (s.read(in)) {
        if (s.length() > static_cast<int>(size))
            __builtin_trap();
    }
    return 0;
}
