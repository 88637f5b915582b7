#include "PlatCopyData.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<CopyDataReceiver*> g_receiver{nullptr};
}

CopyDataReceiver* setCopyDataReceiver(CopyDataReceiver* receiver)
{
    return g_receiver.exchange(receiver);
}

void sendCopyData(HWND target, HWND sender, const COPYDATASTRUCT& data)
{
    CopyDataReceiver* receiver = g_receiver.load();
    if (receiver && target != 0)
        receiver->receiveCopyData(target, sender, data);
}

CopyDataRecorder::CopyDataRecorder() : m_previous(setCopyDataReceiver(this)) {}

CopyDataRecorder::~CopyDataRecorder()
{
    setCopyDataReceiver(m_previous);
}

void CopyDataRecorder::receiveCopyData(HWND target, HWND sender, const COPYDATASTRUCT& data)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data.lpData);
    Message message{target, sender, data.dwData, {}};
    if (bytes && data.cbData > 0)
        message.payload.assign(bytes, bytes + data.cbData);
    m_messages.push_back(std::move(message));
}

}  // namespace plat
