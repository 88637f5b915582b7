#pragma once
// Pixel work on every core: a range of rows (or columns) cut into bands that
// the cores take in turn (OpenMP underneath). Each band must write only its
// own rows of the target and compute every row exactly as a single pass
// would, so the result does not depend on the number of threads.
//
// The calling thread works on bands too; it alone reports progress (the
// number of rows finished so far, before each of its rows) and asks whether
// to stop. Once a report answers false, no band starts another row.
// An exception thrown by a band ends the run and leaves it on the calling
// thread, as it would from a loop on one thread.
//
// Threads: every core, capped by the environment variable
// GLIMMERHAUS_THREADS and by the settings' limit (setThreadLimit), the
// smaller cap winning. A run inside another parallel run stays on its thread.

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace gh {

// The threads a run uses now (at least 1).
int threadCount();
// The settings' cap; 0 or less lifts it.
void setThreadLimit(int threads);
int threadLimit();

// A thread cap as GLIMMERHAUS_THREADS writes it: a whole number from 1 on
// (at most 1024); 0 for anything else, which caps nothing.
int threadCapOf(const char* text);

// Exactly this many threads, whatever the caps say (tests and benchmarks);
// 0 or less goes back to the caps.
void forceThreadCount(int threads);

// Holds one forced thread count for a scope.
class ScopedThreadCount {
public:
    explicit ScopedThreadCount(int threads);
    ~ScopedThreadCount();
    ScopedThreadCount(const ScopedThreadCount&) = delete;
    ScopedThreadCount& operator=(const ScopedThreadCount&) = delete;

private:
    int m_previous;
};

// What a band sees of its run: next() before each of its rows answers
// whether to go on.
class RowGate {
public:
    using Report = bool (*)(void* context, int done);

    RowGate(std::atomic<int>& finished, std::atomic<bool>& stop, bool caller, Report report, void* context)
        : m_finished(finished), m_stop(stop), m_caller(caller), m_report(report), m_context(context)
    {
    }
    // Counts the row before (from the second call of a band on) and
    // reports on the calling thread; false when the run is being stopped.
    bool next();
    // Counts the band's last row; the runner calls it after each band.
    void finish();
    // Whether the run is being stopped, for a band that goes over its rows
    // more than once (only its last pass calls next).
    bool stopped() const { return m_stop.load(std::memory_order_relaxed); }

private:
    std::atomic<int>& m_finished;
    std::atomic<bool>& m_stop;
    bool m_caller;
    bool m_started = false;
    Report m_report;
    void* m_context;
    int m_reported = -1;
};

namespace detail {

using BandFn = void (*)(void* context, int begin, int end, RowGate& gate);

// Runs band over [begin, end) in bands (at least one a thread, and of
// minRows rows where that leaves enough); false when a report stopped it.
bool runBands(int begin, int end, int minRows, BandFn band, void* bandContext, RowGate::Report report,
              void* reportContext);

inline bool noReport(void*, int)
{
    return true;
}

}  // namespace detail

// band(y0, y1, gate) for bands that together cover [begin, end) once; the
// band calls gate.next() before each row and leaves when it answers false.
// report(done) runs on the calling thread; false stops the run. The result
// is false when the run was stopped. A band that costs a set-up of some rows
// asks for bands of at least minRows rows where the range is long enough.
template <class Band, class Report>
bool forBands(int begin, int end, Band&& band, Report&& report, int minRows = 1)
{
    using B = std::remove_reference_t<Band>;
    using R = std::remove_reference_t<Report>;
    return detail::runBands(
        begin, end, minRows, [](void* c, int y0, int y1, RowGate& gate) { (*static_cast<B*>(c))(y0, y1, gate); },
        &band, [](void* c, int done) { return bool((*static_cast<R*>(c))(done)); }, &report);
}

template <class Band>
bool forBands(int begin, int end, Band&& band)
{
    using B = std::remove_reference_t<Band>;
    return detail::runBands(
        begin, end, 1, [](void* c, int y0, int y1, RowGate& gate) { (*static_cast<B*>(c))(y0, y1, gate); }, &band,
        detail::noReport, nullptr);
}

// row(y) for every y of [begin, end), each row once, on any thread.
template <class Row, class Report>
bool forRows(int begin, int end, Row&& row, Report&& report)
{
    return forBands(
        begin, end,
        [&row](int y0, int y1, RowGate& gate) {
            for (int y = y0; y < y1; ++y) {
                if (!gate.next())
                    return;
                row(y);
            }
        },
        std::forward<Report>(report));
}

template <class Row>
bool forRows(int begin, int end, Row&& row)
{
    return forRows(begin, end, std::forward<Row>(row), [](int) { return true; });
}

}  // namespace gh
