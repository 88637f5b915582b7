#pragma once
// Windows of other processes. Every process of the user that has windows
// holds a slot of the window station, a named shared block of 1023 process
// slots, and its window handles carry that slot: HWND = (slot + 1) << 20 |
// window index. A handle read back from a shared record or a command line
// therefore names its process.
//
// The bridge: a process with a slot listens on an abstract Unix socket named
// after its uid and slot. A listener thread hands each request to the thread
// that owns the window, as a sent call of its loop, and writes the result
// back. SendMessage, PostMessage, IsWindow, ShowWindow, SetForegroundWindow
// and GetWindowThreadProcessId reach other processes' windows through it;
// WM_COPYDATA carries its bytes, every other message only its two integers.
// Messages whose lParam points into the sender's memory are refused. A
// sender waiting for a reply keeps serving the sends addressed to its own
// windows; a target that is gone answers 0 at once. Only peers of the same
// uid are served.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatNamedObjects.h"
#include "PlatWinMessages.h"

namespace plat {

constexpr int kWindowStationSlots = 1023;
constexpr uint32_t kWindowIndexBits = 20;
constexpr uint32_t kWindowIndexMask = (1u << kWindowIndexBits) - 1;

// The handle of window `index` (1 to 2^20 - 1) of the process in `slot`.
inline HWND windowHandle(int slot, uint32_t index) { return HWND(uint32_t(slot + 1) << kWindowIndexBits | index); }
// The slot a handle names; -1 when it names none.
inline int windowHandleSlot(HWND hwnd)
{
    const int slot = int(hwnd >> kWindowIndexBits) - 1;
    return slot >= 0 && slot < kWindowStationSlots ? slot : -1;
}

// When a process started, in clock ticks since boot (/proc/PID/stat); 0 when
// there is no such process. A pid used again gets a later start time.
uint64_t processStartTime(int pid);

// One slot as the shared block holds it (16 bytes, in this order).
struct ProcessSlotRecord {
    int32_t pid;
    uint32_t inUse;
    uint64_t startTime;
};

class WindowStation {
public:
    WindowStation() = default;
    WindowStation(const WindowStation&) = delete;
    WindowStation& operator=(const WindowStation&) = delete;

    // Opens the named station (the desktop's is kDesktopName), creating it
    // empty when nobody alive has it open.
    static constexpr const char* kDesktopName = "Glimmerhaus-WindowStation";
    bool open(const std::string& name, std::string& error);
    bool isOpen() const { return m_memory.isOpen(); }
    // At the process's end: no longer a user, the station's names removed
    // by its last user; the mapping stays for threads still ending.
    void leave() { m_memory.leaveFamily(); }

    // Takes the lowest free slot for the process, passing over those in
    // skip: one not in use, or whose process has ended, or whose pid now
    // belongs to a process started at another time. -1 when every slot is
    // held.
    int take(int pid, uint64_t startTime, const std::vector<int>& skip = {});
    // Gives the slot back when the process still holds it.
    void release(int slot, int pid, uint64_t startTime);
    // Whether the slot belongs to a live process.
    bool slotLive(int slot);

    ProcessSlotRecord read(int slot);
    void write(int slot, const ProcessSlotRecord& record);

private:
    ProcessSlotRecord* records() const { return reinterpret_cast<ProcessSlotRecord*>(m_memory.address()); }
    SharedMemory m_memory;
};

// The slot of this process: the first call (made by the first window)
// takes one from the desktop's station and starts the bridge listener.
// When the station cannot be used the process runs alone in slot 0, without
// a bridge.
int ownProcessSlot();
// The slot taken so far; -1 before the first window.
int currentProcessSlot();

// The requests of the bridge.
enum class BridgeOp : uint32_t {
    Send = 1,
    Post = 2,
    IsWindow = 3,
    Show = 4,
    SetForeground = 5,
    GetThreadProcessId = 6,
};

struct BridgeRequest {
    BridgeOp op = BridgeOp::IsWindow;
    HWND hwnd = 0;
    UINT msg = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    uint64_t dwData = 0;
    std::vector<uint8_t> data;  // the bytes of WM_COPYDATA
};

// The wire form: a 48-byte little-endian header (magic "GHWB", op, hwnd,
// msg, wParam, lParam, dwData, byte count, 0), then the bytes.
constexpr std::size_t kBridgeHeaderSize = 48;
constexpr uint32_t kMaxBridgeBytes = 64u << 20;
std::vector<uint8_t> encodeBridgeRequest(const BridgeRequest& request);
// Reads the byte count a header announces; false for a header that is none.
bool bridgeRequestBytes(const uint8_t* header, std::size_t size, uint32_t& count, std::string* reason = nullptr);
// False with a reason for bytes that are no whole request.
bool decodeBridgeRequest(const uint8_t* bytes, std::size_t size, BridgeRequest& request,
                         std::string* reason = nullptr);

// Whether a message may cross: those that carry a pointer other than
// WM_COPYDATA's cannot.
bool messageCrossesProcesses(UINT msg);

}  // namespace plat

namespace plat::win {

// Whether the handle names a window slot of another process.
bool foreignHandle(HWND hwnd);
// The calls of the window layer for another process's window.
LRESULT remoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL remotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL remoteIsWindow(HWND hwnd);
BOOL remoteShowWindow(HWND hwnd, int cmd);
BOOL remoteSetForegroundWindow(HWND hwnd);
DWORD remoteThreadProcessId(HWND hwnd, DWORD* processId);

}  // namespace plat::win
