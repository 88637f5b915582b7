#include "PlatProcess.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/ScratchDir.h"

using Strings = std::vector<std::string>;

TEST(PlatProcess, SplitsByWindowsCommandLineRules)
{
    const struct {
        const char* line;
        Strings args;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a b\t\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"C:\\dir\\file", {"C:\\dir\\file"}},       // backslashes before no quote are literal
        {"a\\\\\"b c\"", {"a\\b c"}},                // 2n backslashes + quote: n and a toggle
        {"a\\\\\\\"b", {"a\\\"b"}},                  // 2n+1: n and a literal quote
        {"\"a\\\"b\"", {"a\"b"}},
        {"\"a\"\"b\" c", {"a\"b", "c"}},             // "" inside quotes is a quote
        {"\"trail\\\\\"", {"trail\\"}},
        {"\"open ended", {"open ended"}},
        {"dir\\ ", {"dir\\"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::splitWindowsCommandLine(c.line), c.args) << c.line;
}

TEST(PlatProcess, ReportsTheExitCodeOrTheSignal)
{
    const struct {
        const char* script;
        int code;
    } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -9 $$", 128 + SIGKILL}};
    for (const auto& c : cases) {
        int pid = plat::startProcess("/bin/sh", {"-c", c.script});
        ASSERT_GT(pid, 0);
        int code = -1;
        ASSERT_TRUE(plat::waitForProcessExit(pid, code));
        EXPECT_EQ(code, c.code) << c.script;
    }
}

TEST(PlatProcess, AFailedExecIsAFailedStart)
{
    EXPECT_EQ(plat::startProcess("/nonexistent/program", {}), -1);
    EXPECT_EQ(plat::startProcess("/etc/hostname", {}), -1);  // not executable
    EXPECT_EQ(plat::startProcess("", {}), -1);
    int pid = plat::startProcess("true", {});  // a bare name is looked up in PATH
    ASSERT_GT(pid, 0);
    int code = -1;
    ASSERT_TRUE(plat::waitForProcessExit(pid, code));
    EXPECT_EQ(code, 0);
}

TEST(PlatProcess, IdleWaitEndsWhenTheProgramSleeps)
{
    int pid = plat::startProcess("/bin/sleep", {"30"});
    ASSERT_GT(pid, 0);
    auto start = std::chrono::steady_clock::now();
    plat::waitForProcessIdle(pid, 20000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(kill(pid, 0), 0);  // still running: the wait was not for its end
    kill(pid, SIGKILL);
    int code = 0;
    EXPECT_TRUE(plat::waitForProcessExit(pid, code));
}

TEST(PlatProcess, AParentThatClosedItsIdlePipeDoesNotEndTheProgram)
{
    // The program announces itself on the pipe as it loads; with no reader
    // left the write fails, and the program must still run to its end.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("GLIMMERHAUS_INPUT_IDLE_FD", fd.c_str(), 1);
        execl("/proc/self/exe", "platform_tests", "--gtest_filter=NoSuchTest.AtAll", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(PlatProcess, ShellOpenUsesTheOverride)
{
    ghtest::ScratchDir folder;
    const std::string marker = folder / "a b.jpg";
    {
        ghtest::ScopedEnv opener("GLIMMERHAUS_SHELL_OPEN", "/usr/bin/touch");
        plat::shellOpen(marker);
    }
    // The opener runs on its own: look for its work for a while.
    bool seen = false;
    for (int i = 0; i < 500 && !seen; ++i) {
        seen = access(marker.c_str(), F_OK) == 0;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen);
}
