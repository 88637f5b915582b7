#pragma once
// The counters of an alternating benchmark, where each iteration times ours
// and the reference one after the other: the median of the per-iteration
// ratios, and the median time of each side.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace benchpaired {

inline double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

inline void report(benchmark::State& state, const std::vector<double>& oursMs, const std::vector<double>& referenceMs,
                   const std::vector<double>& ratios)
{
    if (ratios.empty())
        return;
    state.counters["ratio"] = median(ratios);
    state.counters["ours_ms"] = median(oursMs);
    state.counters["reference_ms"] = median(referenceMs);
}

// The turns of an alternating benchmark: each iteration times ours, then
// the reference, and keeps both times and their ratio.
class Turns {
public:
    template <class Ours, class Reference>
    void run(Ours&& ours, Reference&& reference)
    {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        reference();
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double b = std::chrono::duration<double, std::milli>(t2 - t1).count();
        m_ours.push_back(a);
        m_reference.push_back(b);
        m_ratios.push_back(a / b);
    }
    void report(benchmark::State& state) const { benchpaired::report(state, m_ours, m_reference, m_ratios); }

private:
    std::vector<double> m_ours, m_reference, m_ratios;
};

}  // namespace benchpaired
