#pragma once
// WM_COPYDATA: a block of bytes sent synchronously to another program's
// window, with a number (dwData) that tells the receiver what the bytes are.
// The sender's window handle travels as wParam. A receiver installed here
// gets every send (tests and ghtool install the recorder); without one the
// window layer delivers it as SendMessage to the window, in this process or
// another; without either a send reaches nobody, as a send to a window that
// no longer exists does.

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

// The window layer's delivery, installed by the window layer itself: the
// window procedure's answer.
using CopyDataDelivery = intptr_t (*)(HWND target, HWND sender, const COPYDATASTRUCT& data);
void setCopyDataDelivery(CopyDataDelivery delivery);

// Sends WM_COPYDATA to target with sender as wParam; returns when the
// receiver or the window has handled it, with the window's answer (1 from a
// receiver; 0 when nobody got it). Nothing happens for target 0.
intptr_t sendCopyData(HWND target, HWND sender, const COPYDATASTRUCT& data);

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
