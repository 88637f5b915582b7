#pragma once
// What a benchmark costs in memory, apart from its time: the peak resident
// memory it raised above what the process held when it began (the kernel's
// high-water mark is reset at the start, so one benchmark's peak is not
// another's), and the first-touch page faults of its iterations, which a
// kernel working into a fresh block pays on top of its own work.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchmem {

// Kilobytes of the "Vm..." line of /proc/self/status, -1 when unreadable.
inline long statusKB(const char* key)
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, key, length) == 0 && line[length] == ':') {
            value = std::atol(line + length + 1);
            break;
        }
    std::fclose(file);
    return value;
}

inline long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Made before the timed loop, read after it: sets the counters "peak_MB"
// (resident peak above the start) and "faults" (minor page faults per
// iteration, setup outside the loop included).
class Meter {
public:
    Meter()
    {
        // "5" resets the peak resident size to the current one.
        if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", file);
            std::fclose(file);
        }
        m_startKB = statusKB("VmRSS");
        m_faults = minorFaults();
    }

    void report(benchmark::State& state) const
    {
        const long peak = statusKB("VmHWM");
        if (peak >= 0 && m_startKB >= 0)
            state.counters["peak_MB"] = double(peak - m_startKB) / 1024.0;
        const double iterations = state.iterations() ? double(state.iterations()) : 1.0;
        state.counters["faults"] = double(minorFaults() - m_faults) / iterations;
    }

private:
    long m_startKB;
    long m_faults;
};

}  // namespace benchmem
