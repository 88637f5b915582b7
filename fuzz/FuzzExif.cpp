// ExifTags::parse over arbitrary bytes as a JPEG stream: it must leave the
// stream at 0, keep a block only with its true length, and the accessors must
// work on whatever it kept.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ExifTags.h"
#include "GStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // An exact copy, so that a read past the input is a read past the heap block.
    std::vector<uint8_t> copy(data, data + size);
    GMemStream in(copy.data(), static_cast<int>(copy.size()), GStream::AccessRead);
    ExifTags tags;
    const bool ok = tags.parse(in);
    if (in.tell() != 0)
        __builtin_trap();
    if (ok != (tags.rawBlock != nullptr))
        __builtin_trap();
    if (ok && (tags.rawBlockLength != (tags.rawBlock[0] << 8 | tags.rawBlock[1]) || tags.rawBlockLength < 16))
        __builtin_trap();
    if (!ok && !tags.isEmpty())
        __builtin_trap();
    for (const ExifTagMap* map : {&tags.mainTags, &tags.thumbnailTags})
        for (const auto& entry : *map) {
            if (!entry.second || entry.second->id != entry.first)
                __builtin_trap();
            // Every text is whole: terminated at its length.
            if (entry.second->name.at(entry.second->name.length()) != 0 ||
                entry.second->value.at(entry.second->value.length()) != 0)
                __builtin_trap();
        }
    (void)tags.thumbnailPosition();
    tags.setTag(40962, "ExifImageWidth", "64");
    return 0;
}
