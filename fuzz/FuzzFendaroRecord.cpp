// The upgrade-offer record as the launcher reads it, over arbitrary payload
// bytes (what another process left in the shared block): the path read stays
// within its field and holds no zero, and a path that fits is written back
// to the same field bytes. The registered help-control path's system-root
// expansion runs over the same bytes as text.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "GSharedMemory.h"
#include "HtmlHelp.h"
#include "UpgradeOffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kSize = FendaroSharedData::kPayloadSize;
    static const GString name = GString("Glimmerhaus-Fendaro-fuzz-") + GString(int(getpid()));
    static FendaroSharedData record(name);
    static GSharedMemory raw(name, kSize);

    uint8_t payload[kSize] = {};
    std::memcpy(payload, data, size < size_t(kSize) ? size : size_t(kSize));
    auto* block = static_cast<uint8_t*>(raw.lock());
    if (!block)
        __builtin_trap();
    std::memcpy(block, payload, kSize);
    raw.unlock();

    GString path;
    HWND window = 0;
    int kind = -1;
    if (!record.read(path, window, kind))
        __builtin_trap();
    if (path.length() > FendaroSharedData::kPathSize || std::memchr(path.data(), 0, size_t(path.length())))
        __builtin_trap();
    if (std::memcmp(path.data(), payload, size_t(path.length())) != 0 || kind != payload[1028])
        __builtin_trap();
    if (path.length() < FendaroSharedData::kPathSize) {
        if (!record.write(path, window, kind))
            __builtin_trap();
        block = static_cast<uint8_t*>(raw.lock());
        const bool same = std::memcmp(block, payload, size_t(path.length()) + 1) == 0 &&
                          std::memcmp(block + 1024, payload + 1024, 5) == 0;
        raw.unlock();
        if (!same)
            __builtin_trap();
    }

    GString text;
    text.assign(data, int(size < 4096 ? size : 4096));
    const GString expanded = GHtmlHelp::expandSystemRoot(text, "/w/");
    if (expanded.length() > text.length() * 2)
        __builtin_trap();
    return 0;
}
