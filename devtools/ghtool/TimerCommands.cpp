// ghtool subcommands over GTimer and the GUI thread's event loop.

#include <cstdio>

#include "GTimer.h"
#include "GhTool.h"
#include "PlatClock.h"
#include "PlatEventLoop.h"

namespace ghtool {
namespace {

// The printed number comes from counting callbacks, not from the clock.
class TickPrinter {
public:
    explicit TickPrinter(long long count) : m_count(count) {}

    // The count rises before the comparison, so COUNT 3 prints ticks 1, 2 and 3, and the third
    // call both stops the timer and ends cmdTimer's loop.
    void onTick(GTimer* timer)
    {
        std::printf("tick %lld\n", ++m_ticks);
        // A piped stdout is block buffered, so without the flush the ticks would not appear as
        // they happen.
        std::fflush(stdout);
        if (m_ticks == m_count) {
            timer->stop();
            m_running = false;
        }
    }

    bool m_running = true;

private:
    long long m_count;
    long long m_ticks = 0;
};

int cmdTimer(const Args& args)
{
    long long ms = 0;
    long long count = 0;
    if (args.size() != 2)
        return usage("timer");
    // The upper bound is the largest 32-bit int, which keeps the cast below lossless.
    if (!parseInt(args[0], ms) || ms < 0 || ms > 0x7fffffff)
        return fail("MS must be an interval from 0 to 2147483647");
    if (!parseInt(args[1], count) || count < 0 || count > 1000000)
        return fail("COUNT must be a count from 0 to 1000000");
    TickPrinter printer(count);
    GTimer timer(new GFunctor1_void<TickPrinter, GTimer*>(&printer, &TickPrinter::onTick), static_cast<int>(ms));
    uint64_t begin = plat::monotonicMilliseconds();
    // COUNT 0 must skip the loop: onTick compares from 1 upward, so it would never match 0 and
    // never clear m_running.
    if (count > 0) {
        if (!timer.start())
            return fail("the event loop refused the timer");
        plat::EventLoop::current().runWhile(printer.m_running);
    }
    std::printf("elapsed %llu\n", static_cast<unsigned long long>(plat::monotonicMilliseconds() - begin));
    return 0;
}

const Command kCommands[] = {
    {"timer", "MS COUNT", "start a GTimer of MS milliseconds, print 'tick N' for COUNT ticks, then 'elapsed MS_TOTAL'",
     cmdTimer},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
