/*
 * Checks how a listener turns step counts into percentages of a range and passes them to the
 * installed progress sink. The sink is global state: setProgressSink returns the previous one, and
 * a recorder puts it back when destroyed. A run goes setRange, begin, steps, end.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ProgressListener.h"

namespace {

class RecordingProgressSink : public ProgressSink {
public:
    RecordingProgressSink() : m_previous(setProgressSink(this)) {}
    ~RecordingProgressSink() override { setProgressSink(m_previous); }
    void showProgress(int done, int total) override { calls.emplace_back(done, total); }

    std::vector<std::pair<int, int>> calls;

private:
    // Declared after calls, so the list is already built when setProgressSink makes this object
    // live.
    ProgressSink* m_previous;
};

using Calls = std::vector<std::pair<int, int>>;

}  // namespace

TEST(ProgressListener, StepsMapOntoTheRange)
{
    // The percent is from + (to - from) * step / total, rounded down: in 0..50 with a total of 4,
    // step 1 gives 12. A repeated percent is not shown again, and end shows (0, 1) only where the
    // range reaches 100.
    struct Case {
        int from, to;
        uint32_t total;
        std::vector<uint32_t> steps;
        bool end;
        Calls want;
    } cases[] = {
        {0, 100, 200, {100, 101}, false, {{50, 100}}},
        {50, 100, 10, {5}, true, {{75, 100}, {0, 1}}},
        {0, 50, 10, {}, true, {}},
        {0, 100, 10, {0}, false, {}},
        {0, 50, 4, {1, 2, 2, 3, 4}, true, {{12, 100}, {25, 100}, {37, 100}, {50, 100}}},
        // A total of 0 counts as 1.
        {0, 100, 0, {0, 1}, true, {{100, 100}, {0, 1}}},
    };
    for (const Case& c : cases) {
        RecordingProgressSink sink;
        ProgressListener p;
        p.setRange(c.from, c.to);
        p.begin(c.total);
        for (uint32_t s : c.steps)
            p.step(s);
        if (c.end)
            p.end();
        EXPECT_EQ(sink.calls, c.want) << c.from << ".." << c.to << " total " << c.total;
    }
}

TEST(ProgressListener, BeginStartsANewRun)
{
    RecordingProgressSink sink;
    ProgressListener p;
    EXPECT_EQ(p.from(), 0);
    EXPECT_EQ(p.to(), 100);
    p.begin(4);
    p.step(2);
    p.begin(4);
    p.step(2);
    EXPECT_EQ(sink.calls, (Calls{{50, 100}, {50, 100}})) << "begin forgets the percent shown last";
}

TEST(ProgressListener, NoSinkMeansNoBar)
{
    // The earlier sink is kept and put back, or later tests would run without it.
    ProgressSink* none = setProgressSink(nullptr);
    showProgress(10, 100);
    showProgressPercent(20);
    setProgressSink(none);
    RecordingProgressSink sink;
    showProgressPercent(30);
    EXPECT_EQ(sink.calls, (Calls{{30, 100}}));
}
