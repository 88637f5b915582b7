/*
 * Exercises a named shared memory block from one process and from several. The block carries a
 * user count and a payload, and both are reached through a mutex whose name derives from the
 * block's. Within one process, several objects on the same name play creator and opener; for real
 * process boundaries a helper starts the ghtool program and reads its output through a pipe. The
 * expected counts build on each other, so the order of the steps matters.
 */
#include "GSharedMemory.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PlatNamedObjects.h"
#include "../../support/NamedObjectEntries.h"

namespace {

// The process id keeps test runs that go on at the same time from sharing a block.
std::string uniqueName(const char* what)
{
    return std::string("gshm") + std::to_string(getpid()) + " " + what;
}

// Runs ghtool with its output on a pipe; the caller reads and reaps it.
struct Ghtool {
    pid_t pid = -1;
    std::FILE* out = nullptr;

    explicit Ghtool(const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv{const_cast<char*>(GH_GHTOOL)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(GH_GHTOOL, argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied
            // from the parent, and finish() then returns 127.
            _exit(127);
        }
        // The parent must drop its own write end, or reading would never meet the end of the
        // output after the child exits.
        close(fds[1]);
        out = fdopen(fds[0], "r");
    }
    std::string line()
    {
        char buffer[256] = {};
        return out && std::fgets(buffer, sizeof buffer, out) ? buffer : "";
    }
    int finish()
    {
        int status = 0;
        if (out)
            std::fclose(out);
        out = nullptr;
        waitpid(pid, &status, 0);
        // A child ended by a signal gives -1 instead of an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

TEST(GSharedMemory, CreatorCountsOneAndEveryOpenerOneMore)
{
    const GString name = uniqueName("count").c_str();
    {
        GSharedMemory first(name, 8);
        EXPECT_TRUE(first.created());
        EXPECT_EQ(first.userCount(), 1u);
        char* payload = static_cast<char*>(first.lock());
        ASSERT_TRUE(payload);
        std::strcpy(payload, "hello");
        first.unlock();
        {
            GSharedMemory second(name, 8);
            EXPECT_FALSE(second.created());
            EXPECT_EQ(second.payloadSize(), 8);
            EXPECT_EQ(second.name(), name);
            EXPECT_EQ(second.userCount(), 2u);
            const char* seen = static_cast<const char*>(second.lock());
            ASSERT_TRUE(seen);
            EXPECT_STREQ(seen, "hello");
            second.unlock();
        }
        EXPECT_EQ(first.userCount(), 2u);  // never lowered
    }
    // The block ended with its last user.
    EXPECT_EQ(ghtest::namedObjectEntries(name.c_str()), 0);
    GSharedMemory again(name, 8);
    EXPECT_TRUE(again.created());
    EXPECT_EQ(again.userCount(), 1u);
    // A new block starts zeroed; the earlier "hello" is gone.
    EXPECT_EQ(static_cast<const char*>(again.lock())[0], 0);
    again.unlock();
}

TEST(GSharedMemory, MutexNameIsTheBlockNameWithASuffix)
{
    EXPECT_EQ(GSharedMemory::mutexName("Glimmerhaus-Updater"), "Glimmerhaus-Updater-Mutex");
    EXPECT_EQ(GSharedMemory::mutexName("Kavro 6"), "Kavro 6-Mutex");
}

TEST(GSharedMemory, OpenerWhosePayloadDoesNotFitIsRefused)
{
    const GString name = uniqueName("small").c_str();
    GSharedMemory creator(name, 4);
    EXPECT_THROW(GSharedMemory(name, 5), GExSharedMemory);
    EXPECT_THROW(GSharedMemory(name, -1), GExSharedMemory);
    GSharedMemory smaller(name, 2);  // a shorter record fits
    EXPECT_FALSE(smaller.created());
    // Creator and smaller opener make 2; counting the two refused ones would give 4.
    EXPECT_EQ(creator.userCount(), 2u);  // the refused opener did not count
}

TEST(GSharedMemory, LockReturnsNothingWhenTheWaitFails)
{
    const std::string name = uniqueName("broken");
    GSharedMemory memory(name.c_str(), 4);
    // Spoil the mutex in place, as a stray writer would.
    const std::string mutexPath =
        plat::namedObjectPath(plat::NamedObjectKind::BlockMutex, GSharedMemory::mutexName(name.c_str()).c_str());
    int fd = open(mutexPath.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string garbage(64, '\xFF');
    // Writing starts at offset 4, so the first four bytes of the mutex file stay as they were.
    ASSERT_EQ(pwrite(fd, garbage.data(), garbage.size(), 4), static_cast<ssize_t>(garbage.size()));
    close(fd);
    EXPECT_EQ(memory.lock(), nullptr);
    // The count needs the lock too, so it reads 0 although one user is attached.
    EXPECT_EQ(memory.userCount(), 0u);
    EXPECT_THROW(GSharedMemory(name.c_str(), 4), GExSharedMemory);
}

TEST(GSharedMemory, OtherProcessesAttachLockAndUnlock)
{
    const GString name = uniqueName("processes").c_str();
    GSharedMemory creator(name, 4);
    Ghtool incr({"shm-incr", name.c_str(), "4", "250"});
    EXPECT_EQ(incr.finish(), 0);

    // While another process holds the block open, the creator still locks at once.
    Ghtool holder({"shm-hold", name.c_str(), "4", "", "30"});
    // Waiting for this line ensures that the holder has attached before the creator locks.
    EXPECT_EQ(holder.line(), "created=0\n");
    const uint8_t* payload = static_cast<const uint8_t*>(creator.lock());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload[0] | payload[1] << 8, 250);
    creator.unlock();
    // Creator, incr and holder make 3, although incr has already exited.
    EXPECT_EQ(creator.userCount(), 3u);
    kill(holder.pid, SIGKILL);
    holder.finish();

    Ghtool reader({"shm-read", name.c_str(), "4"});
    // The killed holder still counts, so the reader is the fourth. The payload byte 0xFA is the
    // 250 added by incr.
    EXPECT_EQ(reader.line(), "created=0 count=4 payload=\xFA\n");
    EXPECT_EQ(reader.finish(), 0);
}
