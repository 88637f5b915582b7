#pragma once
// The maker's bridge component, "Bridge.dll": its two exports and the two
// interfaces that pass between it and the program. Our own declarations of
// what the program relies on; the slots nobody calls keep their places as
// placeholders, so the order of every slot reads as the component has it.
// The program and the stand-in are built from this one header, so both see
// one layout.

#include <cstddef>

namespace plat {

// The program's side: the component calls back for memory. Both callbacks
// receive the listener itself as their first argument (the object they are
// called on).
class IBridgeListener {
public:
    // Slot 1.
    virtual ~IBridgeListener() = default;
    // Slot 2: a block from the program's allocator; null when there is none.
    virtual void* allocate(std::size_t size) = 0;
    // Slot 3: frees a block that allocate gave out; the size is ignored.
    virtual void release(void* block, std::size_t size) = 0;
};

// The component's side. It is deleted by the export DeleteBridge, never
// through the interface.
class IBridge {
public:
    virtual void reserved1() = 0;
    // Slot 2: true when the listener is attached.
    virtual bool attachListener(IBridgeListener* listener) = 0;
    // Slot 3.
    virtual void detachListener(IBridgeListener* listener) = 0;
    virtual void reserved4() = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    // Slot 7: the overview of the maker's services.
    virtual void showServicesOverview() = 0;

protected:
    ~IBridge() = default;
};

// True, with the interface stored, when the component could be made.
using InstantiateBridgeEntry = bool (*)(IBridge** bridge);
using DeleteBridgeEntry = void (*)(IBridge* bridge);

constexpr const char* kBridgeLibrary = "Bridge.dll";
constexpr const char* kInstantiateBridgeEntry = "InstantiateBridge";
constexpr const char* kDeleteBridgeEntry = "DeleteBridge";

}  // namespace plat
