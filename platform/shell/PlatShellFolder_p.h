#pragma once
// Inside the shell: PIDLs as lists of names and where they lead.

#include <string>
#include <vector>

#include "PlatShellFolder.h"

namespace plat {
namespace shell {

using Items = std::vector<std::string>;

struct Location {
    enum Kind { Invalid, Desktop, Computer, FileSystem };
    Kind kind = Invalid;
    std::string path;  // Desktop: the desktop folder; FileSystem: the item's path
};

// A file name an item may hold: not empty, ".", "..", and no '/' or NUL.
bool validName(const std::string& name);
// The names of a PIDL; false for null and malformed lists.
bool readItems(LPCITEMIDLIST pidl, Items& items);
// A new PIDL of the names (task allocator); null when one is empty or the
// list too long.
LPITEMIDLIST makePidl(const Items& items);
Location resolve(const Items& absolute);
// The attributes of an item by its absolute names; false when it is missing.
bool attributesOf(const Items& absolute, ULONG& attributes);
bool displayNameOf(const Items& absolute, DWORD flags, std::string& name);

}  // namespace shell
}  // namespace plat
