// The window station's process slots and the socket bridge to the windows
// of other processes.

#include "PlatWindowStation.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "PlatCopyData.h"
#include "PlatFocus.h"
#include "PlatWin_p.h"

namespace plat {

// Returns the start time from the process table as a number, or 0 for a pid that is not positive,
// a process that is gone or a line cut short. Together with the pid it names one process for good:
// a pid can be given out again, but the new process has another start time.
uint64_t processStartTime(int pid)
{
    if (pid <= 0)
        return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return 0;
    // The command name in parentheses may hold anything: count the fields
    // after the last ')'. The state is field 3, the start time field 22.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // The first token after the parenthesis is field 3, so i = 3 reads the state and i = 22 the
    // start time. Each round overwrites field, which leaves the twentieth token in it at the end.
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field))
            return 0;
    return std::strtoull(field.c_str(), nullptr, 10);
}

namespace {

constexpr size_t kStationBytes = sizeof(ProcessSlotRecord) * kWindowStationSlots;
// Processes built separately map the same memory, so a changed record size would make them read
// each other's slots at wrong offsets.
static_assert(sizeof(ProcessSlotRecord) == 16, "the shared record layout");

// A slot counts as taken only while the very process that wrote it runs. The test for 0 is needed
// because processStartTime also gives 0 for a dead pid, so a record with start time 0 would
// otherwise match a process that is gone.
bool recordLive(const ProcessSlotRecord& r)
{
    return r.inUse && r.startTime != 0 && processStartTime(r.pid) == r.startTime;
}

// Holds the station's mutex for a scope.
class StationLock {
public:
    // Every result but Failed counts as holding the mutex, and only then does the destructor
    // unlock it. Callers that must not go on without the lock ask held().
    explicit StationLock(SharedMemory& m) : m_memory(m), m_held(m.lock() != NamedWaitResult::Failed) {}
    ~StationLock()
    {
        if (m_held)
            m_memory.unlock();
    }
    StationLock(const StationLock&) = delete;
    StationLock& operator=(const StationLock&) = delete;
    bool held() const { return m_held; }

private:
    SharedMemory& m_memory;
    bool m_held;
};

}  // namespace

// Opens or creates the shared slot table. On failure error is set and the station stays closed, so
// the methods below, which test isOpen() first, do nothing or return an empty answer.
bool WindowStation::open(const std::string& name, std::string& error)
{
    if (!m_memory.open(name, name + "-Mutex", kStationBytes, error))
        return false;
    if (m_memory.created())
        m_memory.unlock();  // created zero-filled: every slot free
    // Memory that already existed may be smaller than the table; indexing up to the last slot
    // would then run past its end.
    if (m_memory.size() < kStationBytes) {
        error = "window station " + name + " is too small";
        m_memory.close();
        return false;
    }
    return true;
}

// Claims the lowest slot that has no live holder and is not in skip, and returns its index, or -1
// when the station is closed, the lock fails or nothing is free. The search and the write share
// one lock, so two processes cannot claim the same slot.
int WindowStation::take(int pid, uint64_t startTime, const std::vector<int>& skip)
{
    if (!isOpen())
        return -1;
    StationLock lock(m_memory);
    if (!lock.held())
        return -1;
    ProcessSlotRecord* r = records();
    for (int i = 0; i < kWindowStationSlots; ++i) {
        // A slot left behind by a crashed process fails recordLive and is simply overwritten, so
        // no separate cleanup is needed.
        if (recordLive(r[i]) || std::find(skip.begin(), skip.end(), i) != skip.end())
            continue;
        r[i] = ProcessSlotRecord{pid, 1, startTime};
        return i;
    }
    return -1;
}

// Frees the slot only if it still carries this pid and start time. A late or repeated call
// therefore cannot clear a slot that another process has claimed since.
void WindowStation::release(int slot, int pid, uint64_t startTime)
{
    if (!isOpen() || slot < 0 || slot >= kWindowStationSlots)
        return;
    StationLock lock(m_memory);
    ProcessSlotRecord& r = records()[slot];
    if (lock.held() && r.pid == pid && r.startTime == startTime)
        r = ProcessSlotRecord{0, 0, 0};
}

// Works on a copy, after the lock is dropped: the answer can be out of date as soon as it is
// returned. A slot out of range reads as a zero record and so as not live.
bool WindowStation::slotLive(int slot)
{
    return recordLive(read(slot));
}

ProcessSlotRecord WindowStation::read(int slot)
{
    if (!isOpen() || slot < 0 || slot >= kWindowStationSlots)
        return ProcessSlotRecord{0, 0, 0};
    StationLock lock(m_memory);
    return records()[slot];
}

// Stores the record as given, whoever holds the slot; release is the call that compares the holder
// first.
void WindowStation::write(int slot, const ProcessSlotRecord& record)
{
    if (!isOpen() || slot < 0 || slot >= kWindowStationSlots)
        return;
    StationLock lock(m_memory);
    records()[slot] = record;
}

// --- The wire form -----------------------------------------------------------

namespace {

// The marks are written low byte first, so 0x42574847 goes out as 47 48 57 42, which reads "GHWB"
// in the stream.
constexpr uint32_t kRequestMagic = 0x42574847;  // "GHWB"
constexpr uint32_t kReplyMagic = 0x52574847;    // "GHWR"
// Mark (4 bytes), aux (4) and result (8), as writeReply lays them out and exchange reads them.
constexpr size_t kReplySize = 16;

// Low byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01. get32 is its
// exact inverse.
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p)
{
    // The bytes are widened to unsigned before the shift; a plain p[3] << 24 would be done in int
    // and could reach its sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t get64(const uint8_t* p)
{
    return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32;
}

// Always returns false, so a check can set the reason and leave in one statement. The reason may
// be null.
bool fail(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
    return false;
}

}  // namespace

// Lays the request out as a header of fixed size with the data bytes behind it. The offsets here
// must match those in bridgeRequestBytes and decodeBridgeRequest. The buffer starts zeroed, so
// header bytes that no field covers are sent as 0.
std::vector<uint8_t> encodeBridgeRequest(const BridgeRequest& request)
{
    std::vector<uint8_t> bytes(kBridgeHeaderSize + request.data.size(), 0);
    uint8_t* p = bytes.data();
    put32(p, kRequestMagic);
    put32(p + 4, uint32_t(request.op));
    put32(p + 8, request.hwnd);
    put32(p + 12, request.msg);
    put64(p + 16, request.wParam);
    put64(p + 24, uint64_t(request.lParam));
    put64(p + 32, request.dwData);
    put32(p + 40, uint32_t(request.data.size()));
    if (!request.data.empty())
        std::memcpy(p + kBridgeHeaderSize, request.data.data(), request.data.size());
    return bytes;
}

// Checks the header alone and yields the number of data bytes that follow. A reader on a stream
// needs this before it can tell how much more to read.
bool bridgeRequestBytes(const uint8_t* header, std::size_t size, uint32_t& count, std::string* reason)
{
    if (!header || size < kBridgeHeaderSize)
        return fail(reason, "bridge request: header of " + std::to_string(size) + " bytes");
    if (get32(header) != kRequestMagic)
        return fail(reason, "bridge request: no request mark");
    const uint32_t op = get32(header + 4);
    // The range test relies on Send being the lowest value of BridgeOp and GetThreadProcessId the
    // highest; an operation added outside that range is refused here.
    if (op < uint32_t(BridgeOp::Send) || op > uint32_t(BridgeOp::GetThreadProcessId))
        return fail(reason, "bridge request: unknown request " + std::to_string(op));
    count = get32(header + 40);
    // Checked before serveConnection sizes its buffer by this count, so a wild value cannot cause
    // a huge allocation.
    if (count > kMaxBridgeBytes)
        return fail(reason, "bridge request: " + std::to_string(count) + " data bytes");
    if (count != 0 && (BridgeOp(op) != BridgeOp::Send || get32(header + 12) != WM_COPYDATA))
        return fail(reason, "bridge request: data bytes for a message that carries none");
    return true;
}

// Decodes a complete request and leaves the output untouched if a check fails. The total must fit
// exactly: with 4 bytes announced, 3 or 5 after the header are both refused.
bool decodeBridgeRequest(const uint8_t* bytes, std::size_t size, BridgeRequest& request, std::string* reason)
{
    uint32_t count = 0;
    if (!bridgeRequestBytes(bytes, size, count, reason))
        return false;
    // The subtraction cannot wrap, because bridgeRequestBytes has already refused anything shorter
    // than a header.
    if (size - kBridgeHeaderSize != count)
        return fail(reason, "bridge request: " + std::to_string(size - kBridgeHeaderSize) + " data bytes, " +
                                std::to_string(count) + " announced");
    request.op = BridgeOp(get32(bytes + 4));
    request.hwnd = get32(bytes + 8);
    request.msg = get32(bytes + 12);
    request.wParam = get64(bytes + 16);
    request.lParam = int64_t(get64(bytes + 24));
    request.dwData = get64(bytes + 32);
    request.data.assign(bytes + kBridgeHeaderSize, bytes + size);
    return true;
}

// False for messages whose lParam is an address, which means nothing in another process.
// WM_COPYDATA is not in the list although it carries a pointer too: its bytes travel with the
// request, and callers treat it separately.
bool messageCrossesProcesses(UINT msg)
{
    // Messages whose lParam points at a structure of the sender. The values
    // are the interface's own, also for the ones our code never sends.
    static constexpr UINT kPointerMessages[] = {
        WM_CREATE,           // CREATESTRUCT
        WM_SETTEXT,          // text
        WM_GETTEXT,          // buffer
        0x0024,              // WM_GETMINMAXINFO
        0x002B,              // WM_DRAWITEM
        0x002C,              // WM_MEASUREITEM
        0x002D,              // WM_DELETEITEM
        0x0039,              // WM_COMPAREITEM
        WM_WINDOWPOSCHANGING,  // WINDOWPOS
        WM_WINDOWPOSCHANGED,
        0x004E,  // WM_NOTIFY
        0x007C,  // WM_STYLECHANGING
        0x007D,  // WM_STYLECHANGED
        WM_NCCREATE,
        WM_NCCALCSIZE,
    };
    for (UINT m : kPointerMessages)
        if (m == msg)
            return false;
    return true;
}

// --- This process's slot -------------------------------------------------------

namespace {

// State of this process's claim on a slot. The slot is -1 until it is decided; after that it can
// be read without the mutex, which guards the setup and release of the other fields. Slot 0 with a
// null station means that no station could be joined.
struct OwnSlot {
    std::mutex mutex;
    std::atomic<int> slot{-1};
    WindowStation* station = nullptr;  // leaked: the listener may outlive main
    int pid = 0;
    uint64_t startTime = 0;
    int listenFd = -1;
};

OwnSlot& own()
{
    // Never deleted, so the exit handler and detached threads can still use it while static
    // objects are being destroyed.
    static OwnSlot* s = new OwnSlot;
    return *s;
}

std::string socketName(int slot)
{
    // Abstract names have no file and so no permissions: the listener checks
    // each peer's uid itself.
    const std::string session = namedObjectSession();
    return "glimmerhaus-" + std::to_string(geteuid()) + "-" + (session.empty() ? "" : session + "-") + "window-" +
           std::to_string(slot);
}

socklen_t socketAddress(int slot, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string name = socketName(slot);
    std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: abstract
    // The length must be exact: in an abstract name every byte counts, so passing the full
    // structure size would make the trailing zeros part of the name.
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Reads exactly size bytes, since a stream may hand them over in pieces. False when the peer
// closes early, on an error or when a receive timeout set on the socket expires; a size of 0
// succeeds at once.
bool readAll(int fd, void* buffer, size_t size)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const void* buffer, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE and by
        // default end the whole process.
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// A failed write is ignored: the peer is then gone and nobody waits for the answer.
void writeReply(int fd, uint32_t aux, int64_t result)
{
    uint8_t reply[kReplySize];
    put32(reply, kReplyMagic);
    put32(reply + 4, aux);
    put64(reply + 8, uint64_t(result));
    writeAll(fd, reply, sizeof reply);
}

bool peerIsOurUser(int fd)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof cred &&
           cred.uid == geteuid();
}

// Runs a request on the thread that owns the window, as a sent call, and
// waits for it; 0 when the window or its thread is gone.
LRESULT runOnOwner(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::function<LRESULT()> run)
{
    std::shared_ptr<win::ThreadState> target;
    {
        // The tree lock covers only the lookup. It must be released before the call is queued and
        // awaited, because the owner's procedure may need it; the shared pointer keeps the
        // thread's state alive meanwhile.
        auto lock = win::lockTree();
        win::Window* w = win::find(hwnd);
        if (!w)
            return 0;
        target = w->thread;
    }
    // The serving thread has no windows, so a fresh state stands in as the sender that the reply
    // wakes.
    auto waiter = std::make_shared<win::ThreadState>();
    auto call = std::make_shared<win::SentCall>();
    call->hwnd = hwnd;
    call->msg = msg;
    call->wParam = wParam;
    call->lParam = lParam;
    call->sender = waiter;
    call->run = std::move(run);
    if (!win::queueSent(target, call))
        return 0;
    win::waitForReply(*waiter, *call);
    return call->result;
}

// Serves one request per connection on a thread of its own, so a slow window procedure holds up
// only its own caller. Uid, header and data are checked in that order, and a failed check closes
// the connection without a reply, which exchange reports as not ok.
void serveConnection(int fd)
{
    timeval limit{5, 0};  // a peer that stops half-way does not hold the thread
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::vector<uint8_t> bytes(kBridgeHeaderSize);
    uint32_t count = 0;
    if (!peerIsOurUser(fd) || !readAll(fd, bytes.data(), bytes.size()) ||
        !bridgeRequestBytes(bytes.data(), bytes.size(), count)) {
        ::close(fd);
        return;
    }
    bytes.resize(kBridgeHeaderSize + count);
    BridgeRequest request;
    if (!readAll(fd, bytes.data() + kBridgeHeaderSize, count) ||
        !decodeBridgeRequest(bytes.data(), bytes.size(), request)) {
        ::close(fd);
        return;
    }
    uint32_t aux = 0;
    int64_t result = 0;
    // A request for a window of another slot still gets a reply, with result 0, so the sender does
    // not take it for a broken connection.
    const HWND hwnd = request.hwnd;
    // Only this process's windows: a handle of a third process is not passed on.
    if (windowHandleSlot(hwnd) == currentProcessSlot()) {
        switch (request.op) {
        case BridgeOp::IsWindow:
            result = IsWindow(hwnd);
            break;
        case BridgeOp::GetThreadProcessId: {
            DWORD pid = 0;
            result = GetWindowThreadProcessId(hwnd, &pid);
            aux = pid;
            break;
        }
        case BridgeOp::Post:
            // The receiver applies the same rule as remotePost. WM_COPYDATA cannot be posted, as
            // its data lives only while a sent call runs.
            if (request.msg != WM_COPYDATA && messageCrossesProcesses(request.msg))
                result = PostMessageA(hwnd, request.msg, WPARAM(request.wParam), LPARAM(request.lParam));
            break;
        case BridgeOp::Show: {
            const int cmd = int(request.wParam);
            // With run set, the owner thread executes ShowWindow itself, so the messages it causes
            // reach the window procedure on the right thread.
            result = runOnOwner(hwnd, 0, 0, 0, [hwnd, cmd] { return LRESULT(ShowWindow(hwnd, cmd)); });
            break;
        }
        case BridgeOp::SetForeground:
            result = runOnOwner(hwnd, 0, 0, 0, [hwnd] { return LRESULT(SetForegroundWindow(hwnd)); });
            break;
        case BridgeOp::Send:
            if (request.msg == WM_COPYDATA) {
                // Rebuilt here, valid while the call runs.
                COPYDATASTRUCT data{ULONG_PTR(request.dwData), DWORD(request.data.size()),
                                    request.data.empty() ? nullptr : request.data.data()};
                result = runOnOwner(hwnd, WM_COPYDATA, WPARAM(request.wParam), LPARAM(&data), nullptr);
            } else if (messageCrossesProcesses(request.msg)) {
                result = runOnOwner(hwnd, request.msg, WPARAM(request.wParam), LPARAM(request.lParam), nullptr);
            }
            break;
        }
    }
    writeReply(fd, aux, result);
    ::close(fd);
}

void listen(int fd)
{
    for (;;) {
        const int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        // The listed errors concern one connection or a passing shortage and do not end the loop.
        // Any other ends the thread, which is how the shutdown in releaseAtExit stops it.
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE)
                continue;
            return;
        }
        std::thread(serveConnection, connection).detach();
    }
}

// Binds the slot's socket name and starts accepting. -1 tells ownProcessSlot to try another slot,
// for instance because the name is still bound.
int startListener(int slot)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address;
    const socklen_t length = socketAddress(slot, address);
    // The qualified ::listen is the socket call; without the colons the name would mean the accept
    // loop above.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    std::thread(listen, fd).detach();
    return fd;
}

void releaseAtExit()
{
    OwnSlot& s = own();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Nothing to give back without a station, and a forked process must not release the slot
    // recorded under its parent's pid.
    if (!s.station || s.slot.load() < 0 || s.pid != getpid())
        return;
    // The socket's name goes first: the next holder of the slot binds it
    // while this process may still be ending.
    if (s.listenFd >= 0) {
        shutdown(s.listenFd, SHUT_RDWR);  // ends the listener's accept
        ::close(s.listenFd);
        s.listenFd = -1;
    }
    s.station->release(s.slot.load(), s.pid, s.startTime);
    s.station->leave();
}

// A forked child is a process of its own: it takes its own slot with its
// first window. The parent's station object and listener stay the parent's.
void forgetInChild()
{
    OwnSlot& s = own();
    // Built anew because another thread of the parent may have held the mutex at the fork; that
    // thread does not exist in the child, so nothing would ever unlock it.
    new (&s.mutex) std::mutex;
    s.slot.store(-1);
    s.station = nullptr;
    // Closes only the child's copy of the descriptor. If it stayed open, the name would remain
    // bound after the parent has ended.
    if (s.listenFd >= 0)
        ::close(s.listenFd);
    s.listenFd = -1;
}

}  // namespace

// Only reports the slot, -1 while none is decided; ownProcessSlot is the call that claims one.
int currentProcessSlot()
{
    return own().slot.load(std::memory_order_acquire);
}

// Returns this process's slot and claims it on the first call. Later calls take the short way
// through the atomic; threads that arrive together queue at the mutex, and the second test lets
// the losers use the winner's slot.
int ownProcessSlot()
{
    OwnSlot& s = own();
    const int known = s.slot.load(std::memory_order_acquire);
    if (known >= 0)
        return known;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.slot.load() >= 0)
        return s.slot.load();
    // A forked child inherits both the handlers and the flag, so its own first claim does not
    // register them twice.
    static std::once_flag registered;
    std::call_once(registered, [] {
        pthread_atfork(nullptr, nullptr, forgetInChild);
        std::atexit(releaseAtExit);
    });
    s.pid = getpid();
    s.startTime = processStartTime(s.pid);
    auto* station = new WindowStation;
    std::string error;
    int slot = -1;
    int listenFd = -1;
    if (station->open(WindowStation::kDesktopName, error)) {
        // A slot whose socket name is still bound (its last holder is ending,
        // or a process outside the station took it) is passed over.
        std::vector<int> bound;
        // Ends after finitely many rounds, since each slot that fails joins bound and is skipped.
        // Example: slot 0 is live and slot 1 is free but its name is bound: take gives 1, the
        // listener fails, 1 is released and the next take gives 2.
        for (;;) {
            slot = station->take(s.pid, s.startTime, bound);
            if (slot < 0) {
                error = "every slot is taken";
                break;
            }
            listenFd = startListener(slot);
            if (listenFd >= 0)
                break;
            station->release(slot, s.pid, s.startTime);
            bound.push_back(slot);
        }
    }
    if (slot < 0) {
        std::fprintf(stderr, "window station: %s; windows of other processes are out of reach\n", error.c_str());
        delete station;
        // Slot 0 is stored even in this case, so later calls return it at once and neither retry
        // nor print the message again.
        s.slot.store(0, std::memory_order_release);
        return 0;
    }
    s.station = station;
    s.listenFd = listenFd;
    // Published last: whoever sees the slot through the atomic also sees the station and the
    // socket set before it.
    s.slot.store(slot, std::memory_order_release);
    return slot;
}

}  // namespace plat

// --- The sending side ------------------------------------------------------------

namespace plat::win {
namespace {

// The ok flag tells a failed exchange from a genuine result of 0. Most callers need only the
// result, which stays 0 on failure.
struct Reply {
    bool ok = false;
    uint32_t aux = 0;
    int64_t result = 0;
};

// Sends one request and waits for its reply, serving meanwhile what other
// threads and processes send to the calling thread. A slot nobody listens
// on fails at once.
Reply exchange(const BridgeRequest& request)
{
    Reply reply;
    const int slot = windowHandleSlot(request.hwnd);
    if (slot < 0)
        return reply;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return reply;
    sockaddr_un address;
    const socklen_t length = socketAddress(slot, address);
    const std::vector<uint8_t> bytes = encodeBridgeRequest(request);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || !writeAll(fd, bytes.data(), bytes.size())) {
        ::close(fd);
        return reply;
    }
    auto me = currentThreadPtr();
    // Never queued to a thread; it only carries the done flag that waitForReply watches.
    auto call = std::make_shared<SentCall>();
    // The blocking read gets its own thread so that the caller can keep serving sent calls. If it
    // blocked here instead, two processes sending to each other would wait forever.
    std::thread reader([fd, call, me, &reply] {
        uint8_t answer[kReplySize];
        const bool ok = readAll(fd, answer, sizeof answer) && get32(answer) == kReplyMagic;
        // Setting done and waking under the send mutex keeps the waiter from missing the signal
        // between its test and its sleep.
        std::lock_guard<std::mutex> g(sendMutex());
        if (ok) {
            reply.ok = true;
            reply.aux = get32(answer + 4);
            reply.result = int64_t(get64(answer + 8));
        }
        // Set on failure as well, or a peer that closes without answering would leave the caller
        // waiting.
        call->done = true;
        me->wake.notify_all();
    });
    waitForReply(*me, *call);
    // The reader writes into the local reply by reference and uses the descriptor, so it must have
    // finished before either goes away.
    reader.join();
    ::close(fd);
    return reply;
}

BridgeRequest requestFor(BridgeOp op, HWND hwnd)
{
    BridgeRequest r;
    r.op = op;
    r.hwnd = hwnd;
    return r;
}

}  // namespace

// Before this process has a slot, currentProcessSlot gives -1 and every handle with a valid slot
// counts as foreign.
bool foreignHandle(HWND hwnd)
{
    const int slot = windowHandleSlot(hwnd);
    return slot >= 0 && slot != currentProcessSlot();
}

// Sends a message to another process's window and returns its result. Messages that cannot cross,
// malformed copy data and failed exchanges all give 0, which the caller cannot tell from a
// procedure's own 0.
LRESULT remoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!messageCrossesProcesses(msg))
        return 0;
    BridgeRequest r = requestFor(BridgeOp::Send, hwnd);
    r.msg = msg;
    r.wParam = wParam;
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // Applies the limit the receiver checks too, and refuses a length without a pointer before
        // the bytes are copied. A null pointer with length 0 is allowed and sends no data.
        if (!data || data->cbData > kMaxBridgeBytes || (data->cbData && !data->lpData))
            return 0;
        r.dwData = data->dwData;
        const auto* bytes = static_cast<const uint8_t*>(data->lpData);
        r.data.assign(bytes, bytes + data->cbData);
    } else {
        r.lParam = lParam;
    }
    return LRESULT(exchange(r).result);
}

BOOL remotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA || !messageCrossesProcesses(msg))
        return FALSE;
    BridgeRequest r = requestFor(BridgeOp::Post, hwnd);
    r.msg = msg;
    r.wParam = wParam;
    r.lParam = lParam;
    return exchange(r).result ? TRUE : FALSE;
}

BOOL remoteIsWindow(HWND hwnd)
{
    return exchange(requestFor(BridgeOp::IsWindow, hwnd)).result ? TRUE : FALSE;
}

BOOL remoteShowWindow(HWND hwnd, int cmd)
{
    BridgeRequest r = requestFor(BridgeOp::Show, hwnd);
    // Going through uint32_t avoids sign extension: -1 travels as 0xFFFFFFFF, and the receiver's
    // conversion to int gives -1 again.
    r.wParam = uint64_t(uint32_t(cmd));
    return exchange(r).result ? TRUE : FALSE;
}

BOOL remoteSetForegroundWindow(HWND hwnd)
{
    return exchange(requestFor(BridgeOp::SetForeground, hwnd)).result ? TRUE : FALSE;
}

DWORD remoteThreadProcessId(HWND hwnd, DWORD* processId)
{
    const Reply reply = exchange(requestFor(BridgeOp::GetThreadProcessId, hwnd));
    // On failure the caller's processId is left as it was; aux is used only with a valid thread
    // id.
    if (!reply.ok || reply.result == 0)
        return 0;
    if (processId)
        *processId = reply.aux;
    return DWORD(reply.result);
}

namespace {

// Sending rather than posting returns only after the call is over, so the referenced data need not
// outlive it.
intptr_t deliverCopyData(HWND target, HWND sender, const COPYDATASTRUCT& data)
{
    return SendMessageA(target, WM_COPYDATA, WPARAM(sender), LPARAM(&data));
}

// WM_COPYDATA sent through PlatCopyData goes to the window.
[[maybe_unused]] const bool g_deliveryInstalled = (setCopyDataDelivery(deliverCopyData), true);

}  // namespace

}  // namespace plat::win
