#include "Bridge.h"

#include <new>

#include "PlatModule.h"

Bridge::Bridge(bool& ok)
{
    ok = false;
    m_module = plat::loadModule(plat::kBridgeLibrary);
    if (!m_module)
        return;
    auto instantiate =
        reinterpret_cast<plat::InstantiateBridgeEntry>(plat::moduleEntry(m_module, plat::kInstantiateBridgeEntry));
    plat::IBridge* bridge = nullptr;
    // What a refusing component left in the pointer is no interface.
    if (!instantiate || !instantiate(&bridge) || !bridge)
        return;
    m_bridge = bridge;
    ok = m_bridge->attachListener(this);
}

Bridge::~Bridge()
{
    if (m_module && m_bridge) {
        m_bridge->detachListener(this);
        if (auto destroy =
                reinterpret_cast<plat::DeleteBridgeEntry>(plat::moduleEntry(m_module, plat::kDeleteBridgeEntry)))
            destroy(m_bridge);
        m_bridge = nullptr;
    }
    // A component that made no interface is unloaded too: nothing of it is
    // used any more, and the library would otherwise stay mapped for good.
    plat::unloadModule(m_module);
}

void* Bridge::allocate(std::size_t size)
{
    // The component is outside code: no exception may cross into it.
    return ::operator new(size, std::nothrow);
}

void Bridge::release(void* block, std::size_t)
{
    ::operator delete(block);
}

void Bridge::showServicesOverview()
{
    if (m_bridge)
        m_bridge->showServicesOverview();
}
