// The stand-in for the maker's bridge component: a library with the file name
// and entries the program loads. It links nothing and shows nothing. On a
// successful attach it asks its listener for one 64-byte block and gives it
// back when the listener is detached, so both callbacks run.
//
// GLIMMERHAUS_BRIDGE chooses the answers: "succeed" (the default), "fail"
// (InstantiateBridge answers false) or "refuse" (the attach answers false).
// With GLIMMERHAUS_BRIDGE_LOG set, every call appends one line to that file:
// instantiate, attach, allocate 64, release 64, overview, detach, delete.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PlatBridge.h"

using namespace plat;

namespace {

constexpr std::size_t kBlockSize = 64;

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

bool modeIs(const char* mode)
{
    const char* value = std::getenv("GLIMMERHAUS_BRIDGE");
    return value && std::strcmp(value, mode) == 0;
}

class StandInBridge final : public IBridge {
public:
    void reserved1() override {}
    bool attachListener(IBridgeListener* listener) override
    {
        logCall("attach");
        if (!listener || modeIs("refuse") || m_listener)
            return false;
        m_block = listener->allocate(kBlockSize);
        logCall("allocate 64");
        if (!m_block)
            return false;
        // Writing all of it shows a block that is too small at once.
        std::memset(m_block, 0x5a, kBlockSize);
        m_listener = listener;
        return true;
    }
    void detachListener(IBridgeListener* listener) override
    {
        logCall("detach");
        if (!listener || listener != m_listener)
            return;
        m_listener->release(m_block, kBlockSize);
        logCall("release 64");
        m_block = nullptr;
        m_listener = nullptr;
    }
    void reserved4() override {}
    void reserved5() override {}
    void reserved6() override {}
    void showServicesOverview() override { logCall("overview"); }

private:
    IBridgeListener* m_listener = nullptr;
    void* m_block = nullptr;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) bool InstantiateBridge(IBridge** bridge)
{
    logCall("instantiate");
    if (!bridge || modeIs("fail"))
        return false;
    *bridge = new StandInBridge();
    return true;
}

extern "C" __attribute__((visibility("default"))) void DeleteBridge(IBridge* bridge)
{
    logCall("delete");
    delete static_cast<StandInBridge*>(bridge);
}
