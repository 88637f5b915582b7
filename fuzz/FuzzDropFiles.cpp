// The file-list reader over arbitrary bytes (a CF_HDROP block another part
// of the program or the clipboard hands over): every name it gives must lie
// inside the block, in every buffer size.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "PlatFileDrop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const HDROP drop = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!drop)
        return 0;
    if (size)
        std::memcpy(GlobalLock(drop), data, size);
    GlobalUnlock(drop);
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    if (count > size)
        __builtin_trap();
    char name[16];
    for (UINT i = 0; i <= count && i < 64; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        if (length >= size && size > 0)
            __builtin_trap();
        for (UINT room : {1u, 4u, UINT(sizeof name)}) {
            std::memset(name, 0x55, sizeof name);
            const UINT copied = DragQueryFileA(drop, i, name, room);
            // Past the last name nothing is written.
            if (i == count ? copied != 0 || name[0] != 0x55 : copied >= room || name[copied] != 0 || copied > length)
                __builtin_trap();
        }
    }
    POINT point;
    DragQueryPoint(drop, &point);
    DragFinish(drop);
    return 0;
}
