#pragma once
// The link to the maker's outside bridge component "Bridge.dll", made last of
// the core's services. The program does not start when the component cannot
// be attached. The component calls back through the listener side for
// memory; the only feature used through it is the services overview.

#include <cstddef>

#include "PlatBridge.h"

class Bridge : public plat::IBridgeListener {
public:
    // Loads the component from the module folder, makes its interface and
    // attaches this bridge as its listener; ok only when the attach
    // answered true.
    explicit Bridge(bool& ok);
    // Detaches, deletes the interface (when the component exports the
    // deleter) and unloads the component.
    ~Bridge() override;
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    void* allocate(std::size_t size) override;
    void release(void* block, std::size_t size) override;

    // Nothing happens while no interface is there.
    void showServicesOverview();

private:
    void* m_module = nullptr;
    plat::IBridge* m_bridge = nullptr;
};
