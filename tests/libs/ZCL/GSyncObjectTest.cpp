/*
 * Polls and waits on GMutex and GSemaphore, using the shared GSyncObject result codes to tell
 * taken, free and failed objects apart. Each wait that succeeds uses up one count and each release
 * gives one back, so the order of calls inside a test is what it checks.
 */
#include <gtest/gtest.h>

#include <thread>

#include "GSyncObject.h"

TEST(GSyncObject, TakenMutexTimesOutUntilReleased)
{
    GMutex mutex(false);
    EXPECT_EQ(mutex.wait(0), GSyncObject::WaitTimeOut);
    EXPECT_EQ(mutex.wait(20), GSyncObject::WaitTimeOut);
    EXPECT_TRUE(mutex.release());
    EXPECT_EQ(mutex.wait(0), GSyncObject::WaitSignalled);
    EXPECT_EQ(mutex.wait(0), GSyncObject::WaitTimeOut);  // not recursive
}

TEST(GSyncObject, FreeMutexIsTakenOnceAndReleasedOnlyUpToOne)
{
    GMutex mutex(true);
    EXPECT_EQ(mutex.initialCount(), 1);
    EXPECT_FALSE(mutex.release());
    EXPECT_EQ(mutex.wait(-1), GSyncObject::WaitSignalled);
    EXPECT_TRUE(mutex.release());
}

TEST(GSyncObject, SemaphoreStopsAtItsMaximum)
{
    GSemaphore semaphore(1, 2);
    EXPECT_TRUE(semaphore.release());
    EXPECT_FALSE(semaphore.release());
    EXPECT_EQ(semaphore.wait(0), GSyncObject::WaitSignalled);
    EXPECT_EQ(semaphore.wait(0), GSyncObject::WaitSignalled);
    EXPECT_EQ(semaphore.wait(0), GSyncObject::WaitTimeOut);
}

TEST(GSyncObject, FailedCreationFailsEveryWait)
{
    // An initial count of 2 above the maximum of 1 makes creation fail. The object still reports
    // the count it was given, and wait(-1) must return WaitFailed here, not block.
    GSemaphore semaphore(2, 1);
    EXPECT_EQ(semaphore.initialCount(), 2);
    EXPECT_EQ(semaphore.wait(0), GSyncObject::WaitFailed);
    EXPECT_EQ(semaphore.wait(-1), GSyncObject::WaitFailed);
    EXPECT_FALSE(semaphore.release());
}

TEST(GSyncObject, AnotherThreadMayGiveTheMutexBack)
{
    GMutex mutex(true);
    ASSERT_EQ(mutex.wait(0), GSyncObject::WaitSignalled);
    // The mutex is already taken here, so the wait below can succeed only through this thread's
    // release.
    std::thread other([&] {
        sleepMilliseconds(10);
        mutex.release();
    });
    EXPECT_EQ(mutex.wait(5000), GSyncObject::WaitSignalled);
    other.join();
}
