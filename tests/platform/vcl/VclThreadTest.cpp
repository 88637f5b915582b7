/*
 * Tests worker threads, named and unnamed events and a recursive critical section with real
 * threads and short sleeps. Small TThread subclasses run their Execute on a worker and publish
 * what happened through atomics, which the test thread polls or reads after WaitFor. A worker
 * built suspended has to be resumed first, and one blocked on an event needs Terminate and then a
 * last SetEvent. A worker inside Synchronize depends on the thread that made it, which serves the
 * call through WaitFor or the event loop.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PlatEventLoop.h"
#include "VclThread.h"

namespace {

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Event names of this process only: the suite's processes run side by side.
AnsiString uniqueName(const char* name)
{
    return AnsiString(name) + "-" + IntToStr(int(getpid()));
}

// The preview worker's loop: one pass per wake of an auto-reset event.
class TPassWorker : public TThread {
public:
    explicit TPassWorker(TEvent* wake) : TThread(true), m_wake(wake) {}
    std::atomic<int> passes{0};
    std::atomic<bool> waiting{false};

protected:
    void Execute() override
    {
        for (;;) {
            // Raised just before the wait, so true means that the last pass is counted, not that
            // the thread already sits in WaitFor. A signal set in that gap is kept by the event,
            // so no wake is lost.
            waiting = true;
            m_wake->WaitFor(INFINITE);
            waiting = false;
            // Checked between the wake and the pass, so the SetEvent that ends the thread adds
            // nothing to passes.
            if (Terminated())
                return;
            sleepMs(25);  // the pass
            ++passes;
        }
    }

private:
    TEvent* m_wake;
};

TEST(VclThread, AutoResetEventGivesOnePassPerBurstPlusAtMostOne)
{
    TEvent wake(nullptr, false, false, uniqueName("PreviewEvent"));
    TPassWorker worker(&wake);
    worker.SetPriority(tpLower);
    EXPECT_TRUE(worker.GetSuspended());
    worker.Resume();
    int total = 0;
    for (int burst = 0; burst < 5; ++burst) {
        while (!worker.waiting)
            sleepMs(1);
        const int before = worker.passes;
        // The first signal can release the worker at once. The other two then fall into its 25 ms
        // pass and merge into one set event, which gives a second pass. If all three come before
        // the worker wakes, one pass results.
        wake.SetEvent();
        wake.SetEvent();
        wake.SetEvent();
        sleepMs(120);  // room for the pass and one more
        while (!worker.waiting)
            sleepMs(1);
        const int made = worker.passes - before;
        EXPECT_GE(made, 1) << burst;
        EXPECT_LE(made, 2) << burst;
        total += made;
    }
    // Terminate has to come before SetEvent. In the other order the worker could wake, find no
    // flag, make one more pass and block again with no signal left to free it.
    worker.Terminate();
    wake.SetEvent();
    worker.WaitFor();
    EXPECT_EQ(worker.passes, total);
}

class TSyncWorker : public TThread {
public:
    TSyncWorker() : TThread(true) {}
    std::atomic<bool> inSync{false};
    std::atomic<int> calls{0};
    std::thread::id ranOn;

protected:
    void Execute() override
    {
        while (!Terminated()) {
            inSync = true;
            Synchronize(TThreadMethod(this, &TSyncWorker::onGuiThread));
        }
        SetReturnValue(7);
    }

private:
    void onGuiThread()
    {
        ranOn = std::this_thread::get_id();
        ++calls;
    }
};

TEST(VclThread, TerminateAndWaitForReturnWhileTheWorkerSitsInSynchronize)
{
    TSyncWorker worker;
    worker.Resume();
    while (!worker.inSync)
        sleepMs(1);
    sleepMs(20);  // the worker now waits inside Synchronize; nothing pumps
    EXPECT_EQ(worker.calls, 0);
    worker.Terminate();
    // WaitFor has to run the pending call on this thread while it waits, or the two threads would
    // block each other. The checks below show it: calls has risen, and ranOn is this thread.
    EXPECT_EQ(worker.WaitFor(), 7);
    EXPECT_GE(worker.calls, 1);
    EXPECT_EQ(worker.ranOn, std::this_thread::get_id());
    EXPECT_TRUE(worker.GetFinished());
}

TEST(VclThread, TheGuiLoopServesSynchronize)
{
    TSyncWorker worker;
    worker.Resume();
    EXPECT_TRUE(plat::EventLoop::current().pumpUntil([&] { return worker.calls >= 3; }, 5000));
    worker.Terminate();
    worker.WaitFor();
}

class TQuickWorker : public TThread {
public:
    TQuickWorker(bool suspended, std::atomic<bool>* freed) : TThread(suspended), m_freed(freed) {}
    ~TQuickWorker() override
    {
        if (m_freed)
            *m_freed = true;
    }
    std::atomic<int> nice{-100};

protected:
    void Execute() override
    {
        errno = 0;
        // On Linux, PRIO_PROCESS with a thread id gives the nice value of that single thread.
        nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
        SetReturnValue(42);
    }

private:
    std::atomic<bool>* m_freed;
};

TEST(VclThread, CreatedRunningFreeOnTerminateAndPriority)
{
    {
        TQuickWorker running(false, nullptr);
        EXPECT_EQ(running.WaitFor(), 42);
        EXPECT_EQ(running.GetReturnValue(), 42);
    }
    {
        // Started by the loop of the thread that made it.
        TQuickWorker running(false, nullptr);
        // The thread's end does not wake the loop: pump in short steps.
        for (int i = 0; i < 500 && !running.GetFinished(); ++i)
            plat::EventLoop::current().pumpFor(10);
        EXPECT_TRUE(running.GetFinished());
        running.WaitFor();
    }
    {
        TQuickWorker lower(true, nullptr);
        lower.SetPriority(tpLower);
        lower.Resume();
        lower.WaitFor();
        EXPECT_EQ(lower.nice, 1);
    }
    std::atomic<bool> freed{false};
    // The finished thread deletes the object itself, so self must not be touched after Resume. The
    // test polls the flag outside the object instead, for 5000 steps of 1 ms.
    auto* self = new TQuickWorker(true, &freed);
    self->SetFreeOnTerminate(true);
    self->Resume();
    for (int i = 0; i < 5000 && !freed; ++i)
        sleepMs(1);
    EXPECT_TRUE(freed);
}

class TThrowingWorker : public TThread {
public:
    TThrowingWorker() : TThread(true) {}
    std::atomic<bool> caught{false};

protected:
    void Execute() override
    {
        try {
            // The StrToInt error arises on the thread that serves the call and is thrown again
            // here, out of Synchronize.
            Synchronize(TThreadMethod(this, &TThrowingWorker::fails));
        } catch (const EConvertError&) {
            caught = true;
        }
    }

private:
    void fails() { StrToInt("x"); }
};

TEST(VclThread, AnExceptionInSynchronizeReachesTheWorker)
{
    TThrowingWorker worker;
    worker.Resume();
    worker.WaitFor();
    EXPECT_TRUE(worker.caught);
}

TEST(VclEvent, ManualAndAutoResetNamedAndUnnamed)
{
    TEvent manual(nullptr, true, false, "");
    EXPECT_EQ(manual.WaitFor(10), wrTimeout);
    manual.SetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled) << "stays set until reset";
    manual.ResetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrTimeout);
    // Two unnamed events are two events.
    TEvent other(nullptr, true, false, "");
    manual.SetEvent();
    EXPECT_EQ(other.WaitFor(0), wrTimeout);

    TEvent ready(nullptr, false, true, uniqueName("ReadyEvent"));
    // This constructor asks for an unset event, but the name finds the existing one, whose set
    // state stays.
    TEvent sameName(nullptr, false, false, uniqueName("ReadyEvent"));
    EXPECT_EQ(sameName.WaitFor(0), wrSignaled) << "the name opens the same, set event";
    EXPECT_EQ(ready.WaitFor(0), wrTimeout) << "auto-reset: one wait consumed it";
    std::thread setter([&] {
        sleepMs(20);
        sameName.SetEvent();
    });
    EXPECT_EQ(ready.WaitFor(5000), wrSignaled);
    setter.join();
}

TEST(VclCriticalSection, GuardsACounterAndIsRecursive)
{
    TCriticalSection section;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            // The second lock on the same thread would block forever if the section were not
            // recursive. Two threads add 10000 each to a plain int, so a failing lock could show
            // as a sum below 20000.
            section.Enter();
            section.Acquire();
            ++counter;
            section.Release();
            section.Leave();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

}  // namespace
