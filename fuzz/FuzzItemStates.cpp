// The news feed's item-state text over arbitrary bytes (it comes from the
// hand-editable settings file): a text that reads gives one pair per part,
// and the pairs written back as text read again to the same pairs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "NewsFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;  // the settings file's values hold no zero
    std::vector<plat::NFCItemState> pairs;
    if (!GcNFC::parseItemStates(text.c_str(), pairs))
        return 0;
    std::size_t parts = text.empty() ? 0 : 1;
    for (char c : text)
        parts += c == ';';
    if (pairs.size() != parts)
        __builtin_trap();
    std::string again;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        again += (i ? ";" : "") + std::to_string(pairs[i].id) + "," + std::to_string(pairs[i].state);
    std::vector<plat::NFCItemState> reread;
    if (!GcNFC::parseItemStates(again.c_str(), reread) || reread.size() != pairs.size())
        __builtin_trap();
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (reread[i].id != pairs[i].id || reread[i].state != pairs[i].state)
            __builtin_trap();
    return 0;
}
