// The window bridge's request reader over arbitrary bytes (what another
// process writes to our socket): an accepted request must name a known
// request, carry exactly the bytes it announces, and encode back to the
// same bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PlatWindowStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t count = 0;
    const bool header = plat::bridgeRequestBytes(data, size, count);
    plat::BridgeRequest request;
    if (!plat::decodeBridgeRequest(data, size, request))
        return 0;
    if (!header || count != request.data.size() || size != plat::kBridgeHeaderSize + count)
        __builtin_trap();
    if (request.op < plat::BridgeOp::Send || request.op > plat::BridgeOp::GetThreadProcessId)
        __builtin_trap();
    const std::vector<uint8_t> again = plat::encodeBridgeRequest(request);
    // The header's reserved word is not kept; everything else is.
    if (again.size() != size || std::memcmp(again.data(), data, 44) != 0 ||
        std::memcmp(again.data() + 48, data + 48, count) != 0)
        __builtin_trap();
    return 0;
}
