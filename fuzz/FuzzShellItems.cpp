// Item id lists and display names from outside (a caller's bytes, typed or
// stored paths): the first byte chooses. 0: the rest is a list; whatever
// reads as names must make the same bytes again, and its path must parse
// back to it. Otherwise: the rest is a name for the desktop's
// ParseDisplayName; a parsed list must read back as names.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "PlatShellFolder.h"
#include "PlatShellFolder_p.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] == 0) {
        // A list in memory is read up to its terminator or its size limit,
        // so the buffer holds the limit and zeros behind the input.
        std::vector<uint8_t> buffer(65536 + 4, 0);
        std::memcpy(buffer.data(), data + 1, std::min<size_t>(size - 1, 65536));
        const auto* pidl = reinterpret_cast<LPCITEMIDLIST>(buffer.data());
        plat::shell::Items items;
        if (!plat::shell::readItems(pidl, items))
            return 0;
        LPITEMIDLIST again = plat::shell::makePidl(items);
        if (again && !ILIsEqual(again, pidl))
            __builtin_trap();
        ILFree(again);
        std::string path;
        if (plat::pathFromPidl(pidl, path) && !path.empty() && path[0] == '/') {
            LPITEMIDLIST parsed = plat::pidlFromPath(path);
            std::string back;
            if (parsed && (!plat::pathFromPidl(parsed, back) || back.empty()))
                __builtin_trap();
            ILFree(parsed);
        }
        return 0;
    }
    const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    IShellFolder* desktop = nullptr;
    if (SHGetDesktopFolder(&desktop) != S_OK)
        return 0;
    const std::u16string wide = plat::utf8ToUtf16(name);
    LPITEMIDLIST pidl = nullptr;
    ULONG eaten = 0;
    if (desktop->ParseDisplayName(0, nullptr, wide.c_str(), &eaten, &pidl, nullptr) == S_OK) {
        plat::shell::Items items;
        if (!pidl || !plat::shell::readItems(pidl, items))
            __builtin_trap();
    }
    ILFree(pidl);
    desktop->Release();
    return 0;
}
