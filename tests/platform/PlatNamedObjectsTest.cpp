/*
 * Tests the shared memory blocks, their mutexes and the events that processes find by name, often
 * by counting the entries a name has on the system. Whoever creates a block also holds its mutex,
 * so a test gives it back before another user can lock it. Forked children that leave through
 * _exit stand in for killed processes, and their leftovers must be replaced or removed while names
 * in live use stay.
 */
#include "PlatNamedObjects.h"

#include "../support/NamedObjectEntries.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using plat::NamedEvent;
using plat::NamedObjectKind;
using plat::NamedWaitResult;
using plat::SharedMemory;

namespace {

// A name no other test or process uses, with a blank as the system's names have.
std::string uniqueName(const char* what)
{
    return std::string("platnamed") + std::to_string(getpid()) + " " + what;
}

// Runs `body` in a child process that then ends without closing anything, as
// a killed process would.
template <typename Body>
void inDyingChild(Body body)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // If the body returns, its own locals are destroyed and close what they opened. A body
        // that wants to leave objects behind therefore calls _exit itself or keeps them static.
        body();
        _exit(0);
    }
    int status = 0;
    // Waiting here means the child is really dead before the caller looks at what it left.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
}

}  // namespace

TEST(PlatNamedObjects, NamesAreEscapedOneToOneAndPerUser)
{
    const std::string prefix = "/glimmerhaus-" + std::to_string(geteuid()) + "-";
    // The letter before the dot tells the kinds apart, so a block and an event may share a name.
    // Other bytes become an underscore and two hex digits: a blank is _20, and a two-byte UTF-8
    // letter takes two such groups. The underscore itself becomes _5F, or "a_20" and "a " would
    // collide.
    const struct {
        NamedObjectKind kind;
        const char* name;
        const char* suffix;
    } cases[] = {
        {NamedObjectKind::Block, "Kavro 6", "m.Kavro_206"},
        {NamedObjectKind::BlockMutex, "Kavro 6-Mutex", "x.Kavro_206-Mutex"},
        {NamedObjectKind::Event, "a/b_c.d", "e.a_2Fb_5Fc_2Ed"},
        {NamedObjectKind::Block, "\xC3\xA4", "m._C3_A4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::namedObjectName(c.kind, c.name), prefix + c.suffix) << c.name;
    // A name that is too long gives an empty result instead of being cut, since two long names cut
    // short could become the same.
    EXPECT_EQ(plat::namedObjectName(NamedObjectKind::Block, std::string(300, 'a')), "");
    EXPECT_EQ(plat::namedObjectPath(NamedObjectKind::Block, "x"), "/dev/shm" + prefix + "m.x");
}

TEST(PlatNamedObjects, SecondOpenerAttachesAndLastCloseRemovesEverything)
{
    const std::string name = uniqueName("attach");
    std::string error;
    {
        SharedMemory first;
        ASSERT_TRUE(first.open(name, name + "-Mutex", 16, error)) << error;
        EXPECT_TRUE(first.created());
        EXPECT_EQ(first.size(), 16u);
        first.address()[5] = 0x5A;
        EXPECT_TRUE(first.unlock());  // the creator holds the mutex from the start

        SharedMemory second;
        ASSERT_TRUE(second.open(name, name + "-Mutex", 8, error)) << error;
        EXPECT_FALSE(second.created());
        EXPECT_EQ(second.size(), 16u);  // the creator fixed the size
        ASSERT_EQ(second.lock(), NamedWaitResult::Signalled);
        EXPECT_EQ(second.address()[5], 0x5A);
        EXPECT_TRUE(second.unlock());
        EXPECT_EQ(ghtest::namedObjectEntries(name), 3);  // block, mutex, lock object
        // The second user is still attached, so the names stay. They go when the end of the scope
        // closes it.
        first.close();
        EXPECT_EQ(ghtest::namedObjectEntries(name), 3);
    }
    EXPECT_EQ(ghtest::namedObjectEntries(name), 0);
}

TEST(PlatNamedObjects, MutexIsRecursivePerThread)
{
    const std::string name = uniqueName("recursive");
    std::string error;
    SharedMemory memory;
    ASSERT_TRUE(memory.open(name, name + "-Mutex", 4, error)) << error;
    ASSERT_EQ(memory.lock(), NamedWaitResult::Signalled);  // twice held now
    std::thread([&] { EXPECT_FALSE(memory.unlock()); }).join();  // not another thread's to give back
    std::atomic<bool> otherHasIt{false};
    std::thread other([&] {
        // The thread opens the block through an object of its own, yet has to wait, because the
        // mutex is held by the test's main thread.
        SharedMemory mine;
        std::string e;
        ASSERT_TRUE(mine.open(name, name + "-Mutex", 4, e)) << e;
        EXPECT_EQ(mine.lock(), NamedWaitResult::Signalled);
        otherHasIt = true;
        mine.unlock();
    });
    EXPECT_TRUE(memory.unlock());
    // The first unlock undid only one of two holds. The pause gives the other thread time to show
    // that it got in too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherHasIt.load());
    EXPECT_TRUE(memory.unlock());
    other.join();
    EXPECT_TRUE(otherHasIt.load());
}

TEST(PlatNamedObjects, OwnerThatDiesHoldingTheMutexLeavesItAbandoned)
{
    const std::string name = uniqueName("abandoned");
    std::string error;
    SharedMemory memory;
    ASSERT_TRUE(memory.open(name, name + "-Mutex", 4, error)) << error;
    memory.unlock();
    // Declared outside the thread so that it stays open when the thread ends. The mutex is then
    // left by the thread's death and not by a close.
    SharedMemory other;
    // A thread of this process ends while it holds the mutex.
    std::thread([&] {
        std::string e;
        ASSERT_TRUE(other.open(name, name + "-Mutex", 4, e)) << e;
        EXPECT_EQ(other.lock(), NamedWaitResult::Signalled);
    }).join();
    // Abandoned still hands over the mutex, so it has to be unlocked like any other successful
    // lock.
    EXPECT_EQ(memory.lock(), NamedWaitResult::Abandoned);
    EXPECT_TRUE(memory.unlock());
    EXPECT_EQ(memory.lock(), NamedWaitResult::Signalled);  // consistent again
    EXPECT_TRUE(memory.unlock());
}

TEST(PlatNamedObjects, BlockOfDeadUsersIsMadeAfresh)
{
    const std::string name = uniqueName("stale");
    inDyingChild([&] {
        SharedMemory memory;
        std::string e;
        if (memory.open(name, name + "-Mutex", 8, e)) {
            memory.address()[0] = 0x77;
            memory.lock();  // dies holding it, twice
        }
        // Leaving here skips the destructor of memory, which would otherwise close the block and
        // remove its names.
        _exit(0);
    });
    EXPECT_EQ(ghtest::namedObjectEntries(name), 3);
    {
        SharedMemory memory;
        std::string error;
        ASSERT_TRUE(memory.open(name, name + "-Mutex", 4, error)) << error;
        // A new block, not the old one: it has the 4 bytes asked for now instead of 8, and its
        // first byte is 0 instead of 0x77.
        EXPECT_TRUE(memory.created());
        EXPECT_EQ(memory.size(), 4u);
        EXPECT_EQ(memory.address()[0], 0);
        memory.unlock();
        // Signalled and not Abandoned, so the mutex was made anew together with the block.
        EXPECT_EQ(memory.lock(), NamedWaitResult::Signalled);
        memory.unlock();
    }
    EXPECT_EQ(ghtest::namedObjectEntries(name), 0);
}

TEST(PlatNamedObjects, AutoResetEventReleasesOneWaitPerSet)
{
    NamedEvent event;
    // The two flags are manual reset and the initial state. This event starts set, and the first
    // wait uses that up.
    ASSERT_TRUE(event.create(uniqueName("auto"), false, true));
    EXPECT_TRUE(event.created());
    EXPECT_EQ(event.wait(0), NamedWaitResult::Signalled);
    EXPECT_EQ(event.wait(0), NamedWaitResult::Timeout);
    event.set();
    // A second set without a wait in between adds nothing: the event is either set or not and
    // keeps no count.
    event.set();
    EXPECT_EQ(event.wait(10), NamedWaitResult::Signalled);
    EXPECT_EQ(event.wait(10), NamedWaitResult::Timeout);
}

TEST(PlatNamedObjects, ManualResetEventStaysSetUntilReset)
{
    NamedEvent event;
    ASSERT_TRUE(event.create(uniqueName("manual"), true, false));
    EXPECT_EQ(event.wait(0), NamedWaitResult::Timeout);
    event.set();
    EXPECT_EQ(event.wait(0), NamedWaitResult::Signalled);
    // -1 waits without a limit, which returns at once here because the event is still set.
    EXPECT_EQ(event.wait(-1), NamedWaitResult::Signalled);
    event.reset();
    EXPECT_EQ(event.wait(0), NamedWaitResult::Timeout);
}

TEST(PlatNamedObjects, EventsOfOneNameAreOneEvent)
{
    const std::string name = uniqueName("shared");
    NamedEvent missing;
    EXPECT_FALSE(missing.open(name));
    EXPECT_FALSE(missing.isOpen());
    {
        NamedEvent waiter;
        ASSERT_TRUE(waiter.create(name, false, false));
        NamedEvent again;
        ASSERT_TRUE(again.create(name, true, true));  // attaches: kind and state stay
        EXPECT_FALSE(again.created());
        EXPECT_EQ(again.wait(0), NamedWaitResult::Timeout);

        NamedWaitResult result = NamedWaitResult::Failed;
        std::thread thread([&] { result = waiter.wait(-1); });
        NamedEvent setter;
        ASSERT_TRUE(setter.open(name));
        // It does not matter whether the thread is already waiting: the event stays set until one
        // wait takes it, so no pause is needed.
        setter.set();
        thread.join();
        EXPECT_EQ(result, NamedWaitResult::Signalled);
        EXPECT_EQ(again.wait(0), NamedWaitResult::Timeout);  // the wake consumed it
    }
    EXPECT_EQ(ghtest::namedObjectEntries(name), 0);
    EXPECT_FALSE(missing.open(name));
}

TEST(PlatNamedObjects, EventOfADeadCreatorCannotBeOpened)
{
    const std::string name = uniqueName("deadevent");
    inDyingChild([&] {
        static NamedEvent event;  // never closed
        event.create(name, false, true);
        _exit(0);
    });
    // An event leaves two entries where a block with its mutex leaves three.
    EXPECT_EQ(ghtest::namedObjectEntries(name), 2);
    NamedEvent event;
    EXPECT_FALSE(event.open(name));
    EXPECT_EQ(ghtest::namedObjectEntries(name), 0);  // the failed opener was the last to look
    ASSERT_TRUE(event.create(name, false, false));
    EXPECT_TRUE(event.created());
    EXPECT_EQ(event.wait(0), NamedWaitResult::Timeout);  // fresh, not the dead one's set state
}

// A start removes what killed runs left: the families nobody alive holds go
// with every object they recorded (a mutex of any name included), those of
// living users stay.
TEST(PlatNamedObjects, StaleFamiliesAreRemovedAndLiveOnesKept)
{
    const std::string dead = uniqueName("dead block");
    const std::string deadEvent = uniqueName("dead event");
    const std::string live = uniqueName("live block");
    const std::string mutex = uniqueName("a mutex of its own");
    inDyingChild([&] {
        SharedMemory memory;
        NamedEvent event;
        std::string e;
        if (memory.open(dead, mutex, 8, e) && event.create(deadEvent, true, false))
            memory.unlock();
        _exit(0);
    });
    EXPECT_EQ(ghtest::namedObjectEntries(dead), 2);  // the block and its lock; the mutex has its own name
    EXPECT_EQ(ghtest::namedObjectEntries(mutex), 1);
    EXPECT_EQ(ghtest::namedObjectEntries(deadEvent), 2);
    SharedMemory held;
    std::string error;
    ASSERT_TRUE(held.open(live, live + "-Mutex", 8, error)) << error;
    held.unlock();
    // The child left five entries: two for the block, one for its mutex and two for the event. The
    // count may be higher because remains of other killed runs are removed as well.
    EXPECT_GE(plat::removeStaleNamedObjects(), 5);
    EXPECT_EQ(ghtest::namedObjectEntries(dead), 0);
    EXPECT_EQ(ghtest::namedObjectEntries(mutex), 0);
    EXPECT_EQ(ghtest::namedObjectEntries(deadEvent), 0);
    EXPECT_EQ(ghtest::namedObjectEntries(live), 3);
    held.address()[0] = 1;
    // Leaving at the end: the last user takes the names with it and the
    // mapping stays usable until it is closed.
    held.leaveFamily();
    EXPECT_EQ(ghtest::namedObjectEntries(live), 0);
    EXPECT_EQ(held.address()[0], 1);
    held.close();
}
