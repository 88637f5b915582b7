/*
 * Forwards waiting, releasing and sleeping to the platform layer, with one owned handle that a
 * semaphore's constructor fills.
 */
#include "GSyncObject.h"

#include "PlatClock.h"
#include "PlatWait.h"

GSyncObject::GSyncObject() = default;

GSyncObject::~GSyncObject() = default;

GSyncObject::WaitResult GSyncObject::wait(int milliseconds)
{
    if (!m_handle)
        return WaitFailed;
    // The cast requires the platform's wait results to have the same numeric values as WaitResult.
    return static_cast<WaitResult>(m_handle->wait(milliseconds));
}

GSemaphore::GSemaphore(int initialCount, int maximumCount) : m_initialCount(initialCount)
{
    m_handle = plat::Semaphore::create(initialCount, maximumCount);
}

bool GSemaphore::release()
{
    // Only a semaphore is ever stored here.
    auto* semaphore = static_cast<plat::Semaphore*>(m_handle.get());
    return semaphore && semaphore->release();
}

// With a maximum of 1, releasing an untaken mutex gives false.
GMutex::GMutex(bool free) : GSemaphore(free ? 1 : 0, 1) {}

void sleepMilliseconds(int milliseconds)
{
    plat::sleepMilliseconds(milliseconds);
}
