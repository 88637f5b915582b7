/*
 * Keeps a process-wide list of resource tables and searches it by module, kind and name.
 * Registration only appends a table's address, and a lookup returns a pointer into that same
 * array, so the entries must stay in place as long as they may be used. One mutex covers both the
 * list and the search through it.
 */
#include "PlatResource.h"

#include <mutex>
#include <vector>

namespace plat {

namespace {

struct Table {
    HINSTANCE instance;
    const ResourceEntry* entries;
    std::size_t count;
};

// Function-local, so that tables registered from static constructors of
// other files find it made.
std::mutex& tablesLock()
{
    static std::mutex m;
    return m;
}

std::vector<Table>& tables()
{
    static std::vector<Table> t;
    return t;
}

// Folds only a to z by subtracting 32, so 'a' (97) matches 'A' (65) whatever the locale; other
// bytes must be equal.
bool sameName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'a' && ca <= 'z')
            ca = static_cast<unsigned char>(ca - 32);
        if (cb >= 'a' && cb <= 'z')
            cb = static_cast<unsigned char>(cb - 32);
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}

}  // namespace

HINSTANCE programInstance()
{
    return 0x00400000;
}

void registerResources(HINSTANCE instance, const ResourceEntry* entries, std::size_t count)
{
    std::lock_guard<std::mutex> guard(tablesLock());
    tables().push_back(Table{instance, entries, count});
}

const ResourceEntry* findResource(HINSTANCE instance, ResourceKind kind, const char* name)
{
    if (!instance || !name)
        return nullptr;
    std::lock_guard<std::mutex> guard(tablesLock());
    // Tables are searched in the order they were registered, so the first of two equal entries
    // wins.
    for (const Table& table : tables()) {
        if (table.instance != instance)
            continue;
        for (std::size_t i = 0; i < table.count; ++i)
            if (table.entries[i].kind == kind && sameName(table.entries[i].name, name))
                return &table.entries[i];
    }
    return nullptr;
}

}  // namespace plat
