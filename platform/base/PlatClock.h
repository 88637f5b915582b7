#pragma once
// The clock and sleeping: a monotonic millisecond clock that never jumps with
// the wall time, for timer deadlines, timed waits and elapsed times.

#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary fixed point (the machine's boot); never decreases.
uint64_t monotonicMilliseconds();

// Suspends the calling thread; 0 or less only yields the processor.
void sleepMilliseconds(int milliseconds);

}  // namespace plat
