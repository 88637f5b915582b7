#pragma once
// Wait objects for the threads of the program: a counting semaphore with a
// maximum, and a mutex made of a binary semaphore.

#include <memory>

namespace plat {
class WaitObject;
}

class GSyncObject {
public:
    enum WaitResult { WaitSignalled = 0, WaitTimeOut = 1, WaitAbandoned = 2, WaitFailed = 3 };

    GSyncObject();
    virtual ~GSyncObject();
    GSyncObject(const GSyncObject&) = delete;
    GSyncObject& operator=(const GSyncObject&) = delete;

    // Waits at most the given milliseconds (-1 for no limit); WaitFailed when
    // the object could not be made.
    WaitResult wait(int milliseconds);

protected:
    std::unique_ptr<plat::WaitObject> m_handle;  // closed with the object
};

class GSemaphore : public GSyncObject {
public:
    // Impossible counts (maximum below 1, initial outside 0..maximum) leave no
    // semaphore: every wait fails and release gives false.
    GSemaphore(int initialCount, int maximumCount);

    // Raises the count by one; false beyond the maximum.
    bool release();
    int initialCount() const { return m_initialCount; }

private:
    int m_initialCount;
};

// Not recursive, and any thread may give it back: taking is wait, giving back
// is release.
class GMutex : public GSemaphore {
public:
    // free: whether it starts untaken.
    explicit GMutex(bool free);
};

// Suspends the calling thread.
void sleepMilliseconds(int milliseconds);
