#pragma once
// Wait objects for the threads of one process: the result codes of a wait and
// counting semaphores with a maximum count and timed waits.

#include <condition_variable>
#include <memory>
#include <mutex>

namespace plat {

enum class WaitResult { Signalled = 0, TimeOut = 1, Abandoned = 2, Failed = 3 };

// Something a thread can wait for.
class WaitObject {
public:
    virtual ~WaitObject() = default;
    // Waits at most timeoutMs milliseconds (negative: no limit).
    virtual WaitResult wait(int timeoutMs) = 0;
};

// A counting semaphore: a wait takes one from the count, waiting while it is
// 0; release gives one back from any thread, never beyond the maximum.
class Semaphore : public WaitObject {
public:
    // Null when no semaphore can have these counts: maximum below 1, or
    // initial outside 0..maximum.
    static std::unique_ptr<Semaphore> create(int initial, int maximum);

    WaitResult wait(int timeoutMs) override;
    // Raises the count by one; false (and no change) at the maximum.
    bool release();

private:
    Semaphore(int initial, int maximum) : m_count(initial), m_maximum(maximum) {}

    std::mutex m_mutex;
    std::condition_variable m_released;
    int m_count;
    int m_maximum;
};

}  // namespace plat
