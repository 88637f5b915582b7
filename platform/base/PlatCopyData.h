#pragma once
// WM_COPYDATA: a block of bytes sent synchronously to another program's
// window, with a number (dwData) that tells the receiver what the bytes are.
// The sender's window handle travels as wParam. Until the window layer
// delivers the message, a receiver installed here gets every send (tests and
// ghtool install the recorder); without one a send reaches nobody, as a send
// to a window that no longer exists does.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlatWinTypes.h"

using ULONG_PTR = uintptr_t;

constexpr UINT WM_COPYDATA = 0x004A;

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    const void* lpData;  // cbData bytes, valid only while the send runs
};

namespace plat {

class CopyDataReceiver {
public:
    virtual ~CopyDataReceiver() = default;
    virtual void receiveCopyData(HWND target, HWND sender, const COPYDATASTRUCT& data) = 0;
};

// Installs a receiver (not owned; null for none) and returns the previous one.
CopyDataReceiver* setCopyDataReceiver(CopyDataReceiver* receiver);

// Sends WM_COPYDATA to target with sender as wParam; returns when the
// receiver has handled it. Nothing happens without a receiver or for target 0.
void sendCopyData(HWND target, HWND sender, const COPYDATASTRUCT& data);

// Installs itself for its lifetime and keeps a copy of every send.
class CopyDataRecorder : public CopyDataReceiver {
public:
    struct Message {
        HWND target;
        HWND sender;
        ULONG_PTR dwData;
        std::vector<uint8_t> payload;
    };

    CopyDataRecorder();
    ~CopyDataRecorder() override;
    CopyDataRecorder(const CopyDataRecorder&) = delete;
    CopyDataRecorder& operator=(const CopyDataRecorder&) = delete;

    void receiveCopyData(HWND target, HWND sender, const COPYDATASTRUCT& data) override;
    const std::vector<Message>& messages() const { return m_messages; }

private:
    CopyDataReceiver* m_previous;
    std::vector<Message> m_messages;
};

}  // namespace plat
