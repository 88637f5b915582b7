#include "PlatClipboard.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr UINT kFirstRegisteredId = 0xC000;
constexpr UINT kLastRegisteredId = 0xFFFF;
constexpr std::size_t kMaxNameLength = 255;

std::string asciiLower(const char* text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, UINT> ids;  // keyed by the lower-cased name
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

UINT RegisterClipboardFormatA(const char* name)
{
    if (!name || !*name || std::strlen(name) > kMaxNameLength)
        return 0;
    std::string key = asciiLower(name);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.ids.find(key);
    if (it != r.ids.end())
        return it->second;
    if (r.ids.size() > kLastRegisteredId - kFirstRegisteredId)
        return 0;
    UINT id = kFirstRegisteredId + static_cast<UINT>(r.ids.size());
    r.ids.emplace(key, id);
    return id;
}
