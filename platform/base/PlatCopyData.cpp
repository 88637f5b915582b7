/*
 * Routes a send to one of two process-wide hooks: the installed receiver comes first, the window
 * layer's delivery function second. The recorder is a receiver that hooks itself in on
 * construction and puts the earlier one back on destruction, so nested recorders must be destroyed
 * in reverse order of creation.
 */
#include "PlatCopyData.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<CopyDataReceiver*> g_receiver{nullptr};
std::atomic<CopyDataDelivery> g_delivery{nullptr};
}  // namespace

void setCopyDataDelivery(CopyDataDelivery delivery)
{
    g_delivery.store(delivery);
}

CopyDataReceiver* setCopyDataReceiver(CopyDataReceiver* receiver)
{
    return g_receiver.exchange(receiver);
}

intptr_t sendCopyData(HWND target, HWND sender, const COPYDATASTRUCT& data)
{
    if (target == 0)
        return 0;
    if (CopyDataReceiver* receiver = g_receiver.load()) {
        receiver->receiveCopyData(target, sender, data);
        return 1;
    }
    if (CopyDataDelivery delivery = g_delivery.load())
        return delivery(target, sender, data);
    return 0;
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
    // A null pointer or a zero count leaves the payload empty, yet the message is still recorded.
    if (bytes && data.cbData > 0)
        message.payload.assign(bytes, bytes + data.cbData);
    m_messages.push_back(std::move(message));
}

}  // namespace plat
