#pragma once
// Working memory of the channel kernels: a block of the general heap that is
// given back when the buffer goes out of scope. Failure is a null data(), so
// a kernel can answer false instead of throwing (and tests can make it fail).

#include <cstddef>

#include "PlatMemory.h"

template <typename T>
class ScratchBuffer {
public:
    explicit ScratchBuffer(std::size_t count, bool zeroFill = false)
        : m_data(static_cast<T*>(plat::heapAlloc(count * sizeof(T), zeroFill)))
    {
    }
    ~ScratchBuffer()
    {
        if (m_data)
            plat::heapFree(m_data);
    }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    T* data() { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    T* m_data;
};
