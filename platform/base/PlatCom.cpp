#include "PlatCom.h"

#include <cstdlib>

void* CoTaskMemAlloc(std::size_t bytes)
{
    return std::malloc(bytes ? bytes : 1);
}

void CoTaskMemFree(void* memory)
{
    std::free(memory);
}

HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL /*lastUnlockReleases*/)
{
    // In one process an external lock is just a reference held for others.
    if (!object)
        return E_INVALIDARG;
    if (lock)
        object->AddRef();
    else
        object->Release();
    return S_OK;
}
