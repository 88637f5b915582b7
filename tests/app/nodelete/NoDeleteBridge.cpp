// A bridge component without the export "DeleteBridge": the program must
// skip the deletion and still unload it. Its one interface is static, so
// nothing is left over when it is never deleted; unloading the library runs
// its destructor, which logs "unload".

#include <cstdio>
#include <cstdlib>

#include "PlatBridge.h"

using namespace plat;

namespace {

void logCall(const char* line)
{
    const char* path = std::getenv("GLIMMERHAUS_BRIDGE_LOG");
    if (!path || !*path)
        return;
    if (std::FILE* file = std::fopen(path, "ab")) {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}

class KeptBridge final : public IBridge {
public:
    ~KeptBridge() { logCall("unload"); }
    void reserved1() override {}
    bool attachListener(IBridgeListener*) override
    {
        logCall("attach");
        return true;
    }
    void detachListener(IBridgeListener*) override { logCall("detach"); }
    void reserved4() override {}
    void reserved5() override {}
    void reserved6() override {}
    void showServicesOverview() override { logCall("overview"); }
};

KeptBridge g_bridge;

}  // namespace

extern "C" __attribute__((visibility("default"))) bool InstantiateBridge(IBridge** bridge)
{
    logCall("instantiate");
    *bridge = &g_bridge;
    return true;
}
