#pragma once
// The counters of an alternating benchmark, where each iteration times ours
// and the reference one after the other: the median of the per-iteration
// ratios, and the median time of each side.

#include <benchmark/benchmark.h>

#include <algorithm>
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

}  // namespace benchpaired
