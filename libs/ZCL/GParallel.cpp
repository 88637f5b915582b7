/*
 * Cuts a range of rows into bands and runs them on an OpenMP team whose size is the forced count
 * or, without one, the core count under two caps. runBands gives each thread a RowGate of its own,
 * and the gates share one finished counter and one stop flag, so a false report or an exception on
 * one thread also ends the work of the others. Which thread gets which later band varies between
 * runs, as they are drawn from a shared counter. The limit and the forced count are process-wide
 * atomics.
 */
#include "GParallel.h"

#include <omp.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

namespace gh {

namespace {

std::atomic<int> g_limit{0};
std::atomic<int> g_forced{0};

// GLIMMERHAUS_THREADS, read once.
int environmentCap()
{
    static const int cap = threadCapOf(std::getenv("GLIMMERHAUS_THREADS"));
    return cap;
}

int cores()
{
    // hardware_concurrency may answer 0 when the count is unknown; that counts as one core.
    static const int n = [] {
        const unsigned hw = std::thread::hardware_concurrency();
        return hw == 0 ? 1 : int(std::min(hw, 1024u));
    }();
    return n;
}

}  // namespace

int threadCapOf(const char* text)
{
    // strtol would skip leading blanks and take a sign, so the first character must be a digit: "
    // 4" and "+4" give 0.
    if (!text || *text < '0' || *text > '9')
        return 0;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    // Text left after the number ("4x") or a value too large for long gives 0, while "5000" is
    // valid and becomes 1024.
    if (*end != '\0' || errno != 0 || n <= 0)
        return 0;
    return int(std::min(n, 1024L));
}

int threadCount()
{
    // With 8 cores, an environment cap of 6 and a limit of 4 the answer is 4; a forced count of 12
    // gives 12.
    if (const int forced = g_forced.load(std::memory_order_relaxed); forced > 0)
        return forced;
    int n = cores();
    if (const int cap = environmentCap(); cap > 0)
        n = std::min(n, cap);
    if (const int cap = g_limit.load(std::memory_order_relaxed); cap > 0)
        n = std::min(n, cap);
    return n;
}

void setThreadLimit(int threads)
{
    g_limit.store(std::max(0, std::min(threads, 1024)), std::memory_order_relaxed);
}

int threadLimit()
{
    return g_limit.load(std::memory_order_relaxed);
}

void forceThreadCount(int threads)
{
    g_forced.store(std::max(0, std::min(threads, 1024)), std::memory_order_relaxed);
}

// The count is global, so nested scopes must end in reverse order to restore the right one.
ScopedThreadCount::ScopedThreadCount(int threads) : m_previous(g_forced.load(std::memory_order_relaxed))
{
    forceThreadCount(threads);
}

ScopedThreadCount::~ScopedThreadCount()
{
    forceThreadCount(m_previous);
}

bool RowGate::next()
{
    // The first call of a band has no row before it and only reads the counter.
    int done;
    if (m_started)
        done = m_finished.fetch_add(1, std::memory_order_relaxed) + 1;
    else
        done = m_finished.load(std::memory_order_relaxed);
    m_started = true;
    // m_reported starts at -1, so the first call reports even a count of 0; later an unchanged
    // count is not reported again.
    if (m_caller && done != m_reported) {
        m_reported = done;
        if (!m_report(m_context, done))
            m_stop.store(true, std::memory_order_relaxed);
    }
    if (m_stop.load(std::memory_order_relaxed)) {
        // The row before is already counted above; clearing the flag keeps finish() from counting
        // it twice.
        m_started = false;
        return false;
    }
    return true;
}

void RowGate::finish()
{
    if (m_started)
        m_finished.fetch_add(1, std::memory_order_relaxed);
    m_started = false;
}

namespace detail {

bool runBands(int begin, int end, int minRows, BandFn band, void* bandContext, RowGate::Report report,
              void* reportContext)
{
    if (end <= begin)
        return true;
    std::atomic<int> finished{0};
    std::atomic<bool> stop{false};
    const int rows = end - begin;
    const int threads = omp_in_parallel() ? 1 : std::min(threadCount(), rows);
    if (threads <= 1) {
        RowGate gate(finished, stop, true, report, reportContext);
        band(bandContext, begin, end, gate);
        gate.finish();
        return !stop.load(std::memory_order_relaxed);
    }
    // A few bands a thread, so that a thread slowed by other work on the
    // machine leaves its share to the others. The calling thread takes the
    // first band, so it reports from the start of every run, then takes
    // bands as the others do.
    const int bands = std::min(rows, std::clamp(rows / std::max(minRows, 1), threads, threads * 4));
    // Starts at 1 because band 0 is reserved for the calling thread.
    std::atomic<int> next{1};
    // An exception may not leave a thread of the team: the first one ends
    // the run and is thrown again on the calling thread.
    std::exception_ptr error;
    std::mutex errorLock;
    auto runBand = [&](int i, RowGate& gate) {
        // Neighbouring bands share their bound, so no row is lost or done twice: 10 rows in 4
        // bands give 0-2, 2-5, 5-7 and 7-10, each end excluded. The product is taken in 64 bits
        // because rows * i can overflow an int.
        const int y0 = begin + int(int64_t(rows) * i / bands);
        const int y1 = begin + int(int64_t(rows) * (i + 1) / bands);
        try {
            band(bandContext, y0, y1, gate);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(errorLock);
            if (!error)
                error = std::current_exception();
            stop.store(true, std::memory_order_relaxed);
        }
        gate.finish();
    };
#pragma omp parallel num_threads(threads)
    {
        const bool caller = omp_get_thread_num() == 0;
        RowGate gate(finished, stop, caller, report, reportContext);
        if (caller)
            runBand(0, gate);
        // Bands are drawn, not assigned, so the range is covered even when OpenMP grants fewer
        // threads than asked.
        for (;;) {
            const int i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= bands || stop.load(std::memory_order_relaxed))
                break;
            runBand(i, gate);
        }
    }
    // The parallel region ends with a barrier, so error is read here without the lock.
    if (error)
        std::rethrow_exception(error);
    return !stop.load(std::memory_order_relaxed);
}

}  // namespace detail

}  // namespace gh
