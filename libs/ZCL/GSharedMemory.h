#pragma once
// GSharedMemory: a named block of memory shared between processes, guarded by
// a named mutex (the block name + "-Mutex") that is recursive per thread. The
// editor and its two launchers carry this class, so the layout is a contract:
// offset 0 holds the user count (u32 little-endian: 1 at creation, +1 for
// every later opener, never lowered), the payload follows at offset 4. The
// block ends with its last user, also when that user crashed.

#include <cstdint>
#include <exception>

#include "GString.h"

namespace plat {
class SharedMemory;
}

class GExSharedMemory : public std::exception {
public:
    const char* what() const noexcept override { return "GExSharedMemory"; }
};

class GSharedMemory {
public:
    // Opens the block or creates it zero-filled. Throws GExSharedMemory when
    // it cannot be made, its mutex cannot be taken, or an existing block is
    // smaller than 4 + payloadSize (the creator fixed its size).
    GSharedMemory(const GString& name, int payloadSize);
    virtual ~GSharedMemory();
    GSharedMemory(const GSharedMemory&) = delete;
    GSharedMemory& operator=(const GSharedMemory&) = delete;

    // Waits without limit for the mutex and returns the payload (view + 4),
    // also when the mutex's last owner died holding it. Null when the wait
    // failed: nothing is held then, and the caller neither touches the payload
    // nor unlocks.
    void* lock();
    void unlock();

    bool created() const { return m_created != 0; }
    int payloadSize() const { return m_payloadSize; }
    const GString& name() const { return m_name; }
    // The user count, read under the mutex; 0 when the mutex cannot be taken.
    uint32_t userCount();
    // Whether another live user holds the block; the user count cannot say,
    // as it is never lowered.
    bool othersAlive() const;

    static GString mutexName(const GString& blockName);

private:
    plat::SharedMemory* m_memory;  // the mapping and its mutex
    uint8_t* m_view;
    int32_t m_payloadSize;
    GString m_name;
    uint8_t m_created;
};
