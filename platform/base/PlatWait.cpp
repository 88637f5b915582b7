/*
 * Counts permits under a mutex: a wait takes one, sleeping on the condition variable while none is
 * left, and a release puts one back and wakes one sleeper.
 */
#include "PlatWait.h"

#include <chrono>

namespace plat {

std::unique_ptr<Semaphore> Semaphore::create(int initial, int maximum)
{
    if (maximum < 1 || initial < 0 || initial > maximum)
        return nullptr;
    return std::unique_ptr<Semaphore>(new Semaphore(initial, maximum));
}

WaitResult Semaphore::wait(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto available = [this] { return m_count > 0; };
    if (timeoutMs < 0) {
        // The condition is tested again after each wake-up, so a spurious one, or a permit another
        // thread took first, sends this thread back to sleep.
        m_released.wait(lock, available);
    } else {
        // A steady deadline: changes of the wall clock neither shorten nor stretch the wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!m_released.wait_until(lock, deadline, available))
            return WaitResult::TimeOut;
    }
    --m_count;
    return WaitResult::Signalled;
}

bool Semaphore::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count >= m_maximum)
            return false;
        ++m_count;
    }
    m_released.notify_one();
    return true;
}

}  // namespace plat
