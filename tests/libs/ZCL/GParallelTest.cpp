// The bands of rows: every row once on any number of threads, progress only
// on the calling thread and never backwards, a stop that ends the run at the
// bands' next rows, and the caps on the thread count.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "GParallel.h"

namespace {

TEST(GParallel, EveryRowOnceOnAnyNumberOfThreads)
{
    // 40 threads are more than most of these row counts, and with 0 rows the body must not run at
    // all.
    for (int threads : {1, 2, 3, 8, 40}) {
        gh::ScopedThreadCount scoped(threads);
        for (int rows : {0, 1, 2, 7, 100}) {
            // Rows start at 5 and the array has 10 spare places, which leaves five untouched ones
            // on either side to reveal a row outside the range.
            std::vector<std::atomic<int>> seen(std::size_t(rows) + 10);
            EXPECT_TRUE(gh::forRows(5, 5 + rows, [&](int y) { seen[std::size_t(y)]++; }));
            for (int y = 0; y < int(seen.size()); ++y)
                EXPECT_EQ(seen[std::size_t(y)].load(), y >= 5 && y < 5 + rows ? 1 : 0)
                    << threads << " threads, " << rows << " rows, row " << y;
        }
    }
}

TEST(GParallel, BandsCoverTheRangeInOrderWithinEachBand)
{
    gh::ScopedThreadCount scoped(3);
    std::vector<std::atomic<int>> seen(50);
    std::atomic<int> bands{0};
    gh::forBands(0, 50, [&](int y0, int y1, gh::RowGate& gate) {
        ++bands;
        for (int y = y0; y < y1; ++y) {
            // A band asks the gate before each row; with no report to stop the run the answer must
            // be yes.
            ASSERT_TRUE(gate.next());
            seen[std::size_t(y)]++;
        }
    });
    for (auto& s : seen)
        EXPECT_EQ(s.load(), 1);
    // Three threads need at least three bands, but a finer split is allowed.
    EXPECT_GE(bands.load(), 3);
}

TEST(GParallel, ProgressOnTheCallingThreadOnly)
{
    for (int threads : {1, 4}) {
        gh::ScopedThreadCount scoped(threads);
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<int> reports;
        bool elsewhere = false;
        gh::forRows(
            10, 410, [](int) { std::this_thread::sleep_for(std::chrono::microseconds(50)); },
            [&](int done) {
                // Neither elsewhere nor reports is atomic; that works because the report runs on
                // the calling thread alone.
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
                reports.push_back(done);
                return true;
            });
        EXPECT_FALSE(elsewhere);
        ASSERT_FALSE(reports.empty());
        for (std::size_t i = 1; i < reports.size(); ++i)
            EXPECT_LT(reports[i - 1], reports[i]);
        // A report comes ahead of a row and counts finished ones, so 400 itself is not reported.
        EXPECT_LT(reports.back(), 400);
        if (threads == 1) {
            // One thread: before each row, the rows before it.
            ASSERT_EQ(reports.size(), 400u);
            EXPECT_EQ(reports.front(), 0);
            EXPECT_EQ(reports[399], 399);
        }
    }
}

TEST(GParallel, AStopEndsTheBandsAtTheirNextRow)
{
    for (int threads : {1, 2, 8}) {
        gh::ScopedThreadCount scoped(threads);
        std::atomic<int> rows{0}, late{0};
        // Set in the report on the calling thread and read by rows on other threads, so it has to
        // be atomic.
        std::atomic<bool> stopping{false};
        const bool finished = gh::forRows(
            0, 4000,
            [&](int) {
                // A row that starts once the report has answered no.
                if (stopping)
                    ++late;
                ++rows;
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            },
            [&](int done) {
                // Reports of fewer than 50 finished rows let the run go on; the first one at 50 or
                // more stops it.
                if (done < 50)
                    return true;
                stopping = true;
                return false;
            });
        EXPECT_FALSE(finished);
        EXPECT_LT(rows.load(), 4000);
        // At most the rows the other threads were entering at the stop.
        EXPECT_LE(late.load(), threads - 1) << threads << " threads";
        if (threads == 1) {
            // Alone, the thread reports 50 before it starts the 51st row, so exactly 50 have run.
            EXPECT_EQ(rows.load(), 50);
        }
    }
}

TEST(GParallel, AnExceptionOfABandLeavesOnTheCallingThread)
{
    for (int threads : {1, 4}) {
        gh::ScopedThreadCount scoped(threads);
        std::atomic<int> rows{0};
        EXPECT_THROW(gh::forRows(0, 1000,
                                 [&](int y) {
                                     ++rows;
                                     // Row 700 lies well inside the range, so with four threads
                                     // the throw may happen on another one. forRows has to carry
                                     // it over to its caller, where EXPECT_THROW waits.
                                     if (y == 700)
                                         throw std::bad_alloc();
                                 }),
                     std::bad_alloc);
        EXPECT_LE(rows.load(), 1000);
    }
}

TEST(GParallel, CapsAndForcedCounts)
{
    // The count without a limit, kept to compare with once the limit is lifted.
    const int all = gh::threadCount();
    EXPECT_GE(all, 1);
    gh::setThreadLimit(1);
    EXPECT_EQ(gh::threadCount(), 1);
    {
        // A forced count overrides the limit of 1, and the limit applies again when the scope
        // ends.
        gh::ScopedThreadCount scoped(6);
        EXPECT_EQ(gh::threadCount(), 6);
    }
    EXPECT_EQ(gh::threadCount(), 1);
    // 0 lifts the limit, which would otherwise stay set for later tests in the same process.
    gh::setThreadLimit(0);
    EXPECT_EQ(gh::threadCount(), all);

    EXPECT_EQ(gh::threadCapOf("4"), 4);
    EXPECT_EQ(gh::threadCapOf("1"), 1);
    // Numbers above 1024 are lowered to it.
    EXPECT_EQ(gh::threadCapOf("5000"), 1024);
    // The text must be a positive number and nothing else, so a leading space or a trailing letter
    // spoils it. The very long number is refused with 0 and not lowered to 1024 as 5000 is.
    for (const char* bad : {"", "0", "-2", "x", "3x", " 3", "99999999999999999999"})
        EXPECT_EQ(gh::threadCapOf(bad), 0) << "'" << bad << "'";
    EXPECT_EQ(gh::threadCapOf(nullptr), 0);
}

}  // namespace
