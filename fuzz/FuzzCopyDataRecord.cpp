// The main window's WM_COPYDATA records over arbitrary bytes (any process of
// the session may send them). Input: the command number (4 bytes,
// little-endian), then the record. A record taken as well formed must end
// each text inside its field, and reading its fields stays inside it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AppMain.h"
#include "CopyDataRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint32_t command = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                             uint32_t(data[3]) << 24;
    // A copy of exactly the record's size, so that the sanitizer sees every
    // read past it.
    const std::vector<uint8_t> bytes(data + 4, data + size);
    const CopyDataRecord record(command, bytes.empty() ? nullptr : bytes.data(), bytes.size());
    if (!record.isWellFormed())
        return 0;
    const std::size_t path = CopyDataRecord::kPathField;
    switch (command) {
    case cdOpenFile:
    case cdOpenForPrint:
    case cdSkinEditor:
    case cdOpenTutor:
        if (record.text(0).length() >= int(path))
            __builtin_trap();
        if (command == cdOpenTutor)
            (void)record.int32(path);
        break;
    case cdDvdLayout:
        if (record.text(0).length() >= int(path) || record.text(path).length() >= int(CopyDataRecord::kEventField))
            __builtin_trap();
        break;
    case cdDvdLayoutBackground:
        if (record.text(path).length() >= int(path) || record.text(2 * path).length() >= 256)
            __builtin_trap();
        break;
    case cdTemplateEditor: {
        (void)record.caller();
        const ClipRect r = record.rectangle();
        if (r.left > r.right || r.top > r.bottom)
            __builtin_trap();
        break;
    }
    default:
        break;
    }
    return 0;
}
