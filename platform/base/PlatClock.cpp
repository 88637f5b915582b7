/*
 * Wraps the standard steady clock and thread sleep, so callers deal in plain millisecond counts.
 */
#include "PlatClock.h"

#include <chrono>
#include <thread>

namespace plat {

uint64_t monotonicMilliseconds()
{
    using namespace std::chrono;
    // The cast drops fractions of a millisecond: 1.9 ms reads as 1.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleepMilliseconds(int milliseconds)
{
    if (milliseconds <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace plat
