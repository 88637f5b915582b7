// The kernel file reader over arbitrary bytes: every full record becomes a
// kernel and a short tail none; the records written back hold the same
// weights, divisors and biases and read back to equal kernels with the same
// names, each ended by a zero within its field.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ConvolutionKernels.h"
#include "GStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    constexpr std::size_t kRecord = ConvolutionKernels::kRecordSize;
    std::vector<uint8_t> bytes(data, data + size);
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    GParamSetVector list;
    ConvolutionKernels::readKernels(in, list);
    if (list.size() != size / kRecord)
        __builtin_trap();
    std::vector<uint8_t> written = ConvolutionKernels::kernelRecords(list);
    if (written.size() != list.size() * kRecord)
        __builtin_trap();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const uint8_t* a = data + i * kRecord;
        const uint8_t* b = written.data() + i * kRecord;
        if (std::memcmp(a + 256, b + 256, 108) != 0 || b[255] != 0 || b[364] || b[365] || b[366] || b[367])
            __builtin_trap();
    }
    GMemStream back(written.data(), int(written.size()), GStream::AccessRead);
    GParamSetVector again;
    ConvolutionKernels::readKernels(back, again);
    if (again.size() != list.size())
        __builtin_trap();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (again[i]->name() != list[i]->name() || !again[i]->equals(*list[i]))
            __builtin_trap();
    return 0;
}
