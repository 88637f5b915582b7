#include "PlatCom.h"

#include <cstddef>
#include <cstdlib>

namespace {

// Every task allocation carries its size in front, so the shell allocator
// can answer GetSize.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t)
                                                                                  : sizeof(std::size_t);

unsigned char* blockOf(const void* memory)
{
    return static_cast<unsigned char*>(const_cast<void*>(memory)) - kHeader;
}

}  // namespace

void* CoTaskMemAlloc(std::size_t bytes)
{
    if (bytes > SIZE_MAX - kHeader)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + bytes));
    if (!block)
        return nullptr;
    *reinterpret_cast<std::size_t*>(block) = bytes;
    return block + kHeader;
}

void CoTaskMemFree(void* memory)
{
    if (memory)
        std::free(blockOf(memory));
}

void* CoTaskMemRealloc(void* memory, std::size_t bytes)
{
    if (!memory)
        return CoTaskMemAlloc(bytes);
    if (bytes > SIZE_MAX - kHeader)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::realloc(blockOf(memory), kHeader + bytes));
    if (!block)
        return nullptr;
    *reinterpret_cast<std::size_t*>(block) = bytes;
    return block + kHeader;
}

namespace plat {

std::size_t taskMemSize(const void* memory)
{
    return memory ? *reinterpret_cast<const std::size_t*>(blockOf(memory)) : 0;
}

}  // namespace plat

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
