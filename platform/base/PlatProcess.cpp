#include "PlatProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

std::vector<std::string> splitWindowsCommandLine(const std::string& line)
{
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    for (;;) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            size_t slashes = 0;
            while (i < n && line[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && line[i] == '"') {
                arg.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    arg += '"';
                } else if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
                continue;
            }
            arg.append(slashes, '\\');
            if (i >= n || (!quoted && isBlank(line[i])))
                break;
            arg += line[i++];
        }
        args.push_back(arg);
    }
    return args;
}

int startProcess(const std::string& program, const std::vector<std::string>& args)
{
    if (program.empty())
        return -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // glibc's posix_spawn reports a failed exec as its result, so a missing or
    // unrunnable program is a failed start, not a child that exits 127.
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    return rc == 0 ? static_cast<int>(pid) : -1;
}

namespace {

// The state letter of /proc/PID/stat ('R' running, 'S' sleeping, ...); 0 when gone.
char processState(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return 0;
    // The command name in parentheses may hold anything: look after the last ')'.
    size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return 0;
    return text[close + 2];
}

}  // namespace

void waitForProcessIdle(int pid, int maxMilliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMilliseconds);
    for (;;) {
        char state = processState(pid);
        if (state != 'R' && state != 'D')
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool waitForProcessExit(int pid, int& exitCode)
{
    int status = 0;
    pid_t rc;
    do {
        rc = waitpid(pid, &status, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc != pid)
        return false;
    if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitCode = 128 + WTERMSIG(status);
    else
        return false;
    return true;
}

void releaseProcess(int pid)
{
    if (pid <= 0)
        return;
    std::thread([pid] {
        int code = 0;
        waitForProcessExit(pid, code);
    }).detach();
}

void shellOpen(const std::string& target)
{
    const char* opener = std::getenv("GLIMMERHAUS_SHELL_OPEN");
    int pid = startProcess(opener && *opener ? opener : "xdg-open", {target});
    releaseProcess(pid);
}

}  // namespace plat
