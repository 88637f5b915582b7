// The bevel preset file reader over arbitrary bytes: never more records than
// the bytes after the header hold, each record's 106 stored bytes as in the
// input; the file written back reads to the same records, and every name is
// at most 63 bytes without a zero in it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BevelPresets.h"
#include "GStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    constexpr std::size_t kHeader = BevelPresets::kHeaderSize, kRecord = BevelPresets::kRecordSize,
                          kStored = BevelPresets::kStoredSize;
    std::vector<uint8_t> bytes(data, data + size);
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    std::vector<BevelPresets::Record> list;
    BevelPresets::readPresets(in, list);
    if (!list.empty() && (size < kHeader || list.size() > (size - kHeader + kRecord - kStored) / kRecord))
        __builtin_trap();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (std::memcmp(list[i].bytes.data(), data + kHeader + i * kRecord, kStored) != 0)
            __builtin_trap();
        const GString name = list[i].name();
        if (name.length() > BevelPresets::kMaxNameLength || std::memchr(name.data(), 0, std::size_t(name.length())))
            __builtin_trap();
    }
    std::vector<uint8_t> written = BevelPresets::presetFile(list);
    if (written.size() != kHeader + list.size() * kRecord)
        __builtin_trap();
    GMemStream back(written.data(), int(written.size()), GStream::AccessRead);
    std::vector<BevelPresets::Record> again;
    BevelPresets::readPresets(back, again);
    if (again.size() != list.size())
        __builtin_trap();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (std::memcmp(again[i].bytes.data(), list[i].bytes.data(), kStored) != 0 || again[i].bytes[106] ||
            again[i].bytes[107])
            __builtin_trap();
    return 0;
}
