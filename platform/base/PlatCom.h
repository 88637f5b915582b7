#pragma once
// The part of COM that our OLE objects are written against: interface ids,
// IUnknown, the result codes, the task allocator and external locks. Our own
// declarations with the values the interfaces define; only what our code uses.
// Objects live in this process and are called on the GUI thread.

#include <cstddef>
#include <cstdint>

#include "PlatWinTypes.h"

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;

inline bool IsEqualIID(REFIID a, REFIID b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Objects go away through Release, never through delete on the interface.
    ~IUnknown() = default;
};

// The task allocator: memory that one side of an interface allocates and the
// other frees (target devices of format descriptions).
void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* memory);
// Keeps the content up to the smaller size; null memory allocates, and the
// old block stays valid when the new one cannot be had (answer null).
void* CoTaskMemRealloc(void* memory, std::size_t bytes);

namespace plat {
// The size a task allocation was asked for; 0 for null.
std::size_t taskMemSize(const void* memory);
}  // namespace plat

// Keeps an object alive on behalf of outside callers: a lock holds one
// reference, an unlock gives it back.
HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL lastUnlockReleases);
