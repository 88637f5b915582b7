#include "PlatProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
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

namespace {

constexpr const char* kIdleVariable = "GLIMMERHAUS_INPUT_IDLE_FD";
constexpr char kAnnounce = 'a';  // the child will signal
constexpr char kIdle = 'i';      // the child is idle for input

// The read ends of the idle pipes of the processes started here.
struct IdlePipe {
    int fd = -1;
    bool announced = false;
    bool idle = false;
};

struct IdlePipes {
    std::mutex mutex;
    std::map<int, IdlePipe> byPid;
};

IdlePipes& idlePipes()
{
    static IdlePipes* p = new IdlePipes;  // releaseProcess threads may outlive main
    return *p;
}

void dropIdlePipe(int pid)
{
    IdlePipes& pipes = idlePipes();
    std::lock_guard<std::mutex> lock(pipes.mutex);
    auto it = pipes.byPid.find(pid);
    if (it == pipes.byPid.end())
        return;
    if (it->second.fd >= 0)
        close(it->second.fd);
    pipes.byPid.erase(it);
}

// The descriptor a parent named, when it is one end of a pipe; -1 otherwise,
// so a stale variable never makes us write into some other file.
int parentIdleFd()
{
    const char* text = std::getenv(kIdleVariable);
    if (!text || !*text)
        return -1;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    if (*end != 0 || fd < 3 || fd > 65535)
        return -1;
    struct stat st;
    if (fstat(int(fd), &st) != 0 || !S_ISFIFO(st.st_mode))
        return -1;
    return int(fd);
}

std::mutex g_idleMutex;
int g_idleFd = -2;  // -2: not looked at yet

int idleFdLocked()
{
    if (g_idleFd == -2) {
        g_idleFd = parentIdleFd();
        if (g_idleFd >= 0)
            fcntl(g_idleFd, F_SETFD, FD_CLOEXEC);  // not for our own children
    }
    return g_idleFd;
}

void writeIdleByte(char byte, bool last)
{
    std::lock_guard<std::mutex> lock(g_idleMutex);
    const int fd = idleFdLocked();
    if (fd < 0)
        return;
    // A parent that stopped waiting may have closed its end: the write then
    // fails with EPIPE, and the signal it raises must not end this program.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t n;
    do {
        n = write(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EPIPE && !sigismember(&previous, SIGPIPE)) {
        const timespec now = {0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (last) {
        close(fd);
        g_idleFd = -1;
    }
}

// Announced as the program starts, so the parent knows a signal will come.
[[maybe_unused]] const bool g_announced = (writeIdleByte(kAnnounce, false), true);

}  // namespace

int startProcess(const std::string& program, const std::vector<std::string>& args)
{
    if (program.empty())
        return -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The environment with our idle variable in place of an inherited one.
    int idle[2] = {-1, -1};
    const bool havePipe = pipe2(idle, O_CLOEXEC) == 0;
    const std::string prefix = std::string(kIdleVariable) + "=";
    std::string entry = havePipe ? prefix + std::to_string(idle[1]) : std::string();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0)
            env.push_back(*e);
    if (havePipe)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (havePipe)
        posix_spawn_file_actions_adddup2(&actions, idle[1], idle[1]);  // clears close-on-exec in the child
    // glibc's posix_spawn reports a failed exec as its result, so a missing or
    // unrunnable program is a failed start, not a child that exits 127.
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (havePipe)
        close(idle[1]);
    if (rc != 0) {
        if (havePipe)
            close(idle[0]);
        return -1;
    }
    if (havePipe) {
        IdlePipes& pipes = idlePipes();
        std::lock_guard<std::mutex> lock(pipes.mutex);
        IdlePipe& p = pipes.byPid[pid];
        if (p.fd >= 0)
            close(p.fd);
        p = IdlePipe{idle[0], false, false};
    }
    return static_cast<int>(pid);
}

void signalInputIdle()
{
    static std::once_flag once;
    std::call_once(once, [] { writeIdleByte(kIdle, true); });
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

namespace {

// Reads what the child wrote; true when the wait is over (the idle signal,
// or the end of the pipe).
bool readIdlePipe(IdlePipe& p)
{
    char bytes[16];
    for (;;) {
        const ssize_t n = read(p.fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 || errno != EAGAIN;
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == kAnnounce)
                p.announced = true;
            else if (bytes[i] == kIdle)
                return true;
        }
        return false;
    }
}

}  // namespace

void waitForProcessIdle(int pid, int maxMilliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMilliseconds);
    IdlePipes& pipes = idlePipes();
    std::unique_lock<std::mutex> lock(pipes.mutex);
    auto it = pipes.byPid.find(pid);
    if (it != pipes.byPid.end() && it->second.idle)
        return;
    for (;;) {
        if (it != pipes.byPid.end()) {
            IdlePipe& p = it->second;
            pollfd fd{p.fd, POLLIN, 0};
            if (poll(&fd, 1, 2) > 0 && readIdlePipe(p)) {
                p.idle = true;
                close(p.fd);
                p.fd = -1;
                return;
            }
            if (!p.announced) {
                char state = processState(pid);
                if (state != 'R' && state != 'D')
                    return;  // not one of ours: it sleeps, so it waits for something
            }
        } else {
            char state = processState(pid);
            if (state != 'R' && state != 'D')
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return;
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
    dropIdlePipe(pid);
    if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitCode = 128 + WTERMSIG(status);
    else
        return false;
    return true;
}

bool processHasEnded(int pid, int& exitCode)
{
    if (pid <= 0)
        return true;
    int status = 0;
    pid_t rc;
    do {
        rc = waitpid(pid, &status, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return false;
    if (rc != pid)
        return true;  // not ours to wait for any more: gone for the caller
    dropIdlePipe(pid);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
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
