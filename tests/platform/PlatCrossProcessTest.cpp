/*
 * Runs window calls between two real processes. Peer starts this test program again, filtered to
 * the body test that makes a window and serves messages, and gets its handle through a pipe. The
 * tests then send, post and show across the process border, also to a peer that has been killed.
 * The later tests cover the parts underneath: the slot table that ties handles to processes, the
 * encoding of requests, and the signal that a child has become idle.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PlatCopyData.h"
#include "PlatEventLoop.h"
#include "PlatFocus.h"
#include "PlatMessageQueue.h"
#include "PlatProcess.h"
#include "PlatWindow.h"
#include "PlatWindowStation.h"

namespace {

constexpr UINT kAskVisible = WM_USER + 1;
constexpr UINT kAskSum = WM_USER + 2;
constexpr UINT kAskPosted = WM_USER + 3;
constexpr UINT kPosted = WM_USER + 4;

// Each process has its own copy. The peer's copy does the counting, and the test reads it by
// sending kAskPosted.
int g_posted = 0;

// The peer's window: answers questions about itself, sums WM_COPYDATA bytes
// and, for command 11, replies to the sender's window first.
LRESULT peerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case kAskVisible:
        return IsWindowVisible(hwnd);
    case kAskSum:
        // Added at full width: 0x100000000 and -5 give 0xFFFFFFFB, which would also expose a sign
        // or width lost on the way.
        return LRESULT(wParam + WPARAM(lParam));
    case kAskPosted:
        return g_posted;
    case kPosted:
        g_posted += int(wParam);
        return 0;
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // wParam is the sender's window. The peer sends to it while that sender still waits for
        // this very answer, so the call only completes if a waiting sender serves incoming
        // messages.
        if (data->dwData == 11 && wParam) {
            const uint32_t self = hwnd;
            COPYDATASTRUCT reply{1, 4, &self};
            // ownProc answers 7; anything else makes the result 0, so a normal sum proves that the
            // reply was served.
            if (SendMessageA(HWND(wParam), WM_COPYDATA, WPARAM(hwnd), LPARAM(&reply)) != 7)
                return 0;
        }
        LRESULT sum = 0;
        for (DWORD i = 0; i < data->cbData; ++i)
            sum += static_cast<const uint8_t*>(data->lpData)[i];
        // The 1000 tells an empty payload, which gives 1000, from a failed send, which gives 0.
        return 1000 + sum;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND makeWindow(const char* className, WNDPROC proc)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    // The result is not checked, as one run may register the same class name more than once;
    // callers check the window handle instead.
    RegisterClassExA(&wc);
    return CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW, 0, 0, 100, 80, 0, 0, 0, nullptr);
}

// A second process with one hidden window: this test program run again for
// PlatCrossProcess.WindowPeerBody; the handle comes back over a pipe. Only
// descriptor calls and exec run between fork and exec.
struct Peer {
    pid_t pid = -1;
    HWND hwnd = 0;

    Peer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // The text and the environment are prepared before the fork, because allocating in the
        // child could hang on a lock that another thread held at that moment.
        const std::string fd = std::to_string(fds[1]);
        setenv("GH_WINDOW_PEER", fd.c_str(), 1);
        char program[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=PlatCrossProcess.WindowPeerBody";
        char* argv[] = {program, filter, nullptr};
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            execv(program, argv);
            // Reached only if exec failed; _exit ends the child without running the test program's
            // exit handlers a second time.
            _exit(127);
        }
        // Removed again so that this process and its later children are not taken for the peer.
        unsetenv("GH_WINDOW_PEER");
        // The parent must drop its write end, or the read below would never see the end of the
        // pipe if the peer died before writing.
        close(fds[1]);
        // A peer that ends early gives a short read. The handle is then 0, which the tests check
        // before they go on.
        if (pid < 0 || read(fds[0], &hwnd, sizeof hwnd) != sizeof hwnd)
            hwnd = 0;
        close(fds[0]);
    }
    ~Peer() { kill(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    void kill()
    {
        // The guard matters because kill with pid -1 would signal every process it may reach.
        // Setting pid to -1 afterwards lets a test kill the peer early and the destructor then do
        // nothing.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            // Collects the ended child so that it does not linger as a zombie.
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
};

int g_replies = 0;

LRESULT ownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        ++g_replies;
        return 7;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

// The peer's side of the tests below.
TEST(PlatCrossProcess, WindowPeerBody)
{
    const char* fd = std::getenv("GH_WINDOW_PEER");
    // In an ordinary run the variable is missing, and the test must not enter the endless message
    // loop below.
    if (!fd)
        GTEST_SKIP() << "only run as the peer of the other PlatCrossProcess tests";
    const int out = std::atoi(fd);
    const HWND own = makeWindow("PeerWindow", peerProc);
    // Sent only once the window exists, so the parent's read also waits until the peer can be
    // addressed.
    if (write(out, &own, sizeof own) != sizeof own)
        _exit(3);
    close(out);
    MSG m;
    // Both 0 for WM_QUIT and -1 for an error end the loop.
    while (GetMessageA(&m, 0, 0, 0) > 0)
        DispatchMessageA(&m);
    _exit(0);
}

TEST(PlatCrossProcess, HandlesOfTwoProcessesNameTheirProcess)
{
    Peer peer;
    ASSERT_NE(peer.hwnd, 0u);
    const HWND own = makeWindow("OwnWindow", ownProc);
    ASSERT_NE(own, 0u);

    EXPECT_GE(plat::windowHandleSlot(own), 0);
    EXPECT_GE(plat::windowHandleSlot(peer.hwnd), 0);
    EXPECT_NE(plat::windowHandleSlot(own), plat::windowHandleSlot(peer.hwnd));
    // A window handle carries the slot of the process that made it, which is how a call finds out
    // where to go.
    EXPECT_EQ(plat::windowHandleSlot(own), plat::currentProcessSlot());

    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(peer.hwnd, &pid), 0u);
    EXPECT_EQ(pid, DWORD(peer.pid));
    EXPECT_NE(GetWindowThreadProcessId(own, &pid), 0u);
    EXPECT_EQ(pid, DWORD(getpid()));

    EXPECT_TRUE(IsWindow(peer.hwnd));
    EXPECT_FALSE(IsWindow(peer.hwnd + 1)) << "an index the peer never gave out";
    // Built from a slot and an index, so it is well formed, but no process stands behind it.
    EXPECT_FALSE(IsWindow(plat::windowHandle(plat::kWindowStationSlots - 1, 1)))
        << "a slot nobody listens on";
}

TEST(PlatCrossProcess, ShowWindowIsWindowAndMessagesCross)
{
    Peer peer;
    ASSERT_NE(peer.hwnd, 0u);
    EXPECT_EQ(SendMessageA(peer.hwnd, kAskVisible, 0, 0), 0);
    // ShowWindow returns the earlier visibility, not success: FALSE here means that the window was
    // hidden.
    EXPECT_FALSE(ShowWindow(peer.hwnd, SW_SHOW)) << "it was hidden";
    EXPECT_EQ(SendMessageA(peer.hwnd, kAskVisible, 0, 0), 1);
    EXPECT_TRUE(ShowWindow(peer.hwnd, SW_HIDE));
    EXPECT_EQ(SendMessageA(peer.hwnd, kAskVisible, 0, 0), 0);
    EXPECT_TRUE(ShowWindow(peer.hwnd, SW_SHOW) == FALSE);
    EXPECT_TRUE(SetForegroundWindow(peer.hwnd));

    // Integers cross as they are, the full width of wParam and lParam.
    EXPECT_EQ(SendMessageA(peer.hwnd, kAskSum, WPARAM(0x100000000ull), LPARAM(-5)), LRESULT(0xFFFFFFFBull));
    // Posted messages wait in the peer's queue (sends go first) and arrive.
    EXPECT_TRUE(PostMessageA(peer.hwnd, kPosted, 2, 0));
    EXPECT_TRUE(PostMessageA(peer.hwnd, kPosted, 3, 0));
    LRESULT posted = 0;
    // Because sends overtake posted messages, one question could be answered too early. It is
    // repeated for about 2 seconds at most, until both posts have added up to 2 + 3 = 5.
    for (int tries = 0; tries < 200 && posted != 5; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        posted = SendMessageA(peer.hwnd, kAskPosted, 0, 0);
    }
    EXPECT_EQ(posted, 5);
    // A message whose lParam would point into our memory does not cross.
    char text[] = "title";
    // The pointer means nothing in the other process, so both the send and the post are refused
    // with 0.
    EXPECT_EQ(SendMessageA(peer.hwnd, WM_SETTEXT, 0, LPARAM(text)), 0);
    EXPECT_FALSE(PostMessageA(peer.hwnd, WM_SETTEXT, 0, LPARAM(text)));
}

TEST(PlatCrossProcess, CopyDataCarriesItsBytesAndTheSenderServesReplies)
{
    Peer peer;
    ASSERT_NE(peer.hwnd, 0u);
    const HWND own = makeWindow("OwnWindow", ownProc);
    ASSERT_NE(own, 0u);

    struct Case {
        ULONG_PTR command;
        std::vector<uint8_t> bytes;
        LRESULT expected;
    };
    std::vector<uint8_t> big(300000);
    LRESULT bigSum = 1000;
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The pattern wraps at 256: index 36 gives 255 and index 37 gives 6. The sum uses the
        // stored byte, just as the peer adds it up.
        big[i] = uint8_t(i * 7 + 3);
        bigSum += big[i];
    }
    // Expected answers are 1000 plus the byte sum: 1 + 2 + 3 gives 1006 and no bytes give 1000.
    const Case cases[] = {
        {1, {1, 2, 3}, 1006},
        {2, {}, 1000},
        {3, big, bigSum},
    };
    for (const Case& c : cases) {
        COPYDATASTRUCT data{c.command, DWORD(c.bytes.size()), c.bytes.empty() ? nullptr : c.bytes.data()};
        EXPECT_EQ(SendMessageA(peer.hwnd, WM_COPYDATA, WPARAM(own), LPARAM(&data)), c.expected)
            << "command " << c.command;
    }
    // Only command 11 makes the peer call back, so none of the cases above may have raised the
    // count.
    EXPECT_EQ(g_replies, 0);

    // Command 11: the peer sends to our window while we wait for its answer.
    const uint8_t bytes[2] = {10, 20};
    COPYDATASTRUCT data{11, 2, bytes};
    // 1000 + 10 + 20, and only after ownProc has answered the peer's nested send.
    EXPECT_EQ(SendMessageA(peer.hwnd, WM_COPYDATA, WPARAM(own), LPARAM(&data)), 1030);
    EXPECT_EQ(g_replies, 1);
    // Through the base half's sender too.
    EXPECT_EQ(plat::sendCopyData(peer.hwnd, own, data), 1030);
    EXPECT_EQ(g_replies, 2);
}

TEST(PlatCrossProcess, AGoneTargetAnswersZeroAtOnce)
{
    Peer peer;
    ASSERT_NE(peer.hwnd, 0u);
    // Shows that the handle worked before the kill, so the zeros below come from the peer's end.
    ASSERT_TRUE(IsWindow(peer.hwnd));
    const HWND gone = peer.hwnd;
    peer.kill();

    const uint8_t bytes[4] = {1, 2, 3, 4};
    COPYDATASTRUCT data{11, 4, bytes};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessageA(gone, WM_COPYDATA, 0, LPARAM(&data)), 0);
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(ShowWindow(gone, SW_SHOW));
    EXPECT_FALSE(PostMessageA(gone, kPosted, 1, 0));
    EXPECT_EQ(GetWindowThreadProcessId(gone, nullptr), 0u);
    // The limit covers all five calls together, so none of them may sit out a timeout on the dead
    // process.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(PlatCrossProcess, AProcessWithoutWindowsSendsWithoutASlot)
{
    // Read before the send; a process that already made a window has a slot, and the last check
    // would then say nothing.
    const bool hadWindows = plat::currentProcessSlot() >= 0;  // earlier tests of the same run
    Peer peer;
    ASSERT_NE(peer.hwnd, 0u);
    const uint8_t bytes[1] = {5};
    COPYDATASTRUCT data{100, 1, bytes};
    EXPECT_EQ(SendMessageA(peer.hwnd, WM_COPYDATA, 0, LPARAM(&data)), 1005);
    if (!hadWindows) {
        // Sending alone must not claim a slot.
        EXPECT_EQ(plat::currentProcessSlot(), -1);
    }
}

TEST(PlatCrossProcess, AReusedPidDoesNotInheritADeadProcessSlot)
{
    plat::WindowStation station;
    std::string error;
    // The pid in the name keeps test runs that go on at the same time from sharing one table.
    const std::string name = "test-station-" + std::to_string(getpid());
    ASSERT_TRUE(station.open(name, error)) << error;

    const int self = getpid();
    // A pid can be given out again, so a slot is tied to the pair of pid and start time.
    const uint64_t started = plat::processStartTime(self);
    ASSERT_NE(started, 0u);
    const int sleeper = plat::startProcess("/bin/sleep", {"30"});
    ASSERT_GT(sleeper, 0);
    const int dead = plat::startProcess("/bin/true", {});
    int code = 0;
    // Waiting makes sure that the process has ended before its pid goes into a record.
    ASSERT_TRUE(plat::waitForProcessExit(dead, code));

    struct Case {
        const char* what;
        plat::ProcessSlotRecord record;
        bool held;
    };
    // Each record is a pid, a mark that is 1 while the slot is taken, and a start time. Only a
    // taken slot whose pid runs with exactly that start time counts as held.
    const Case cases[] = {
        {"never used", {0, 0, 0}, false},
        {"given back", {sleeper, 0, plat::processStartTime(sleeper)}, false},
        {"live process", {sleeper, 1, plat::processStartTime(sleeper)}, true},
        {"process ended", {dead, 1, started}, false},
        {"pid used again by a later process", {self, 1, started - 1}, false},
        {"a live pid with another start time", {sleeper, 1, plat::processStartTime(sleeper) + 1}, false},
    };
    for (const Case& c : cases) {
        station.write(0, c.record);
        EXPECT_EQ(station.slotLive(0), c.held) << c.what;
        // Takes the first slot that is not held: 0 when the record is stale, 1 when the sleeper
        // still holds 0.
        const int slot = station.take(self, started);
        EXPECT_EQ(slot, c.held ? 1 : 0) << c.what;
        station.release(slot, self, started);
        EXPECT_FALSE(station.slotLive(slot));
        // Resets slot 0, since a held record is still there after the release of slot 1.
        station.write(0, plat::ProcessSlotRecord{0, 0, 0});
    }
    kill(sleeper, SIGKILL);
    plat::waitForProcessExit(sleeper, code);
}

TEST(PlatCrossProcess, BridgeRequestsRoundTripAndBadOnesAreRefused)
{
    plat::BridgeRequest request;
    request.op = plat::BridgeOp::Send;
    request.hwnd = 0x00300005;
    request.msg = WM_COPYDATA;
    request.wParam = 0x1122334455667788ull;
    request.lParam = -2;
    request.dwData = 11;
    request.data = {9, 8, 7};
    const std::vector<uint8_t> bytes = plat::encodeBridgeRequest(request);
    // The payload follows the fixed header directly, so three data bytes add exactly 3.
    ASSERT_EQ(bytes.size(), plat::kBridgeHeaderSize + 3);
    plat::BridgeRequest back;
    ASSERT_TRUE(plat::decodeBridgeRequest(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.op, request.op);
    EXPECT_EQ(back.hwnd, request.hwnd);
    EXPECT_EQ(back.wParam, request.wParam);
    EXPECT_EQ(back.lParam, request.lParam);
    EXPECT_EQ(back.dwData, request.dwData);
    EXPECT_EQ(back.data, request.data);

    struct Bad {
        const char* what;
        std::size_t at;
        uint8_t value;
        std::size_t size;
    };
    // Each case overwrites one byte of a valid request and sets the size passed on. Bytes 40 to 43
    // hold the announced length, here 3: 4 and 2 no longer match the data, and 0x7F at byte 43
    // makes it 0x7F000003. Byte 12 turns WM_COPYDATA, 0x004A, into message 0x0010, which carries
    // no bytes.
    const Bad bad[] = {
        {"short header", 0, 'G', plat::kBridgeHeaderSize - 1},
        {"no mark", 0, 'X', bytes.size()},
        {"unknown request", 4, 9, bytes.size()},
        {"more bytes announced", 40, 4, bytes.size()},
        {"fewer bytes announced", 40, 2, bytes.size()},
        {"bytes for a message that carries none", 12, 0x10, bytes.size()},
        {"too many bytes announced", 43, 0x7F, bytes.size()},
    };
    for (const Bad& b : bad) {
        // A fresh copy each time, so every refusal comes from one fault alone.
        std::vector<uint8_t> copy = bytes;
        copy[b.at] = b.value;
        std::string reason;
        EXPECT_FALSE(plat::decodeBridgeRequest(copy.data(), b.size, back, &reason)) << b.what;
        EXPECT_FALSE(reason.empty()) << b.what;
    }
}

// The child of the input-idle test: sleeps, then waits in its event loop.
TEST(PlatCrossProcess, IdlePeerBody)
{
    const char* mode = std::getenv("GH_IDLE_PEER");
    if (!mode)
        GTEST_SKIP() << "only run as the child of InputIdleArrivesWhenTheChildsLoopFirstWaits";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // In this mode the process ends without ever reaching an event loop, and the parent's wait
    // must then return because of the exit.
    if (std::string(mode) == "exit")
        _exit(0);
    plat::EventLoop loop;
    // Waits up to 1.5 seconds, which keeps the child alive while the parent checks that it still
    // runs.
    loop.waitForWork(1500);
    _exit(0);
}

TEST(PlatCrossProcess, InputIdleArrivesWhenTheChildsLoopFirstWaits)
{
    for (const char* mode : {"loop", "exit"}) {
        // Set before the start so that the child inherits it, and removed right after.
        setenv("GH_IDLE_PEER", mode, 1);
        const int pid = plat::startProcess("/proc/self/exe", {"--gtest_filter=PlatCrossProcess.IdlePeerBody"});
        unsetenv("GH_IDLE_PEER");
        ASSERT_GT(pid, 0);
        // The clock starts after the child does, so part of its 400 ms may have passed already;
        // the bound below is therefore 380.
        const auto start = std::chrono::steady_clock::now();
        plat::waitForProcessIdle(pid, 20000);
        const auto waited = std::chrono::steady_clock::now() - start;
        // The child sleeps before its loop: the sleep is not the signal.
        EXPECT_GE(waited, std::chrono::milliseconds(380)) << mode;
        // Far below the 20-second timeout, so the wait must have been ended by the child and not
        // by running out.
        EXPECT_LT(waited, std::chrono::seconds(4)) << mode;
        if (std::string(mode) == "loop") {
            // Signal 0 delivers nothing and only asks whether the process exists.
            EXPECT_EQ(kill(pid, 0), 0) << "still running: the wait was not for its end";
            const auto again = std::chrono::steady_clock::now();
            plat::waitForProcessIdle(pid, 20000);
            EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(100))
                << "idle once, idle from then on";
        }
        int code = -1;
        ASSERT_TRUE(plat::waitForProcessExit(pid, code));
        EXPECT_EQ(code, 0) << mode;
    }
}
