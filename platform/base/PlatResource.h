#pragma once
// The resources of the program's modules: raw data, bitmaps (packed 32-bit
// DIBs), cursors (the same with a hot spot), icons and dialog tables, found by
// module and name. Each module registers its table once, before its
// resources are looked up; the build generates the program's table from
// resources/resources.txt. Safe from any thread.

#include <cstddef>
#include <cstdint>

// A module handle as resource functions take it; 0 is no module.
using HINSTANCE = uint32_t;
using HMODULE = HINSTANCE;

namespace plat {

enum class ResourceKind : uint8_t { RawData, Bitmap, Cursor, Icon, Dialog };

struct ResourceEntry {
    const char* name;  // compared without regard to ASCII case
    ResourceKind kind;
    const uint8_t* data;
    std::size_t size;
    int32_t hotSpotX;  // cursors only
    int32_t hotSpotY;
};

// The program's own module.
HINSTANCE programInstance();

// Adds a table (kept by address, not copied) to the module's resources.
void registerResources(HINSTANCE instance, const ResourceEntry* entries, std::size_t count);
// The entry, or null when the module has none of that kind and name.
const ResourceEntry* findResource(HINSTANCE instance, ResourceKind kind, const char* name);

}  // namespace plat
