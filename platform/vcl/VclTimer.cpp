/*
 * Keeps at most one loop timer going for the component's current settings: the setters lead to
 * update, which kills the timer in m_id and starts another only if all conditions hold, and the
 * loop's callback reaches the handler through tick, which compares ids.
 */
#include "VclTimer.h"

#include <climits>

#include "VclSysUtils.h"

TTimer::TTimer(TComponent* owner) : inherited(owner), m_loop(&plat::EventLoop::current()) {}

TTimer::~TTimer()
{
    if (m_id)
        m_loop->killTimer(m_id);
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

void TTimer::SetInterval(unsigned interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    update();
}

void TTimer::SetOnTimer(const TNotifyEvent& onTimer)
{
    m_onTimer = onTimer;
    update();
}

void TTimer::update()
{
    if (m_id) {
        m_loop->killTimer(m_id);
        m_id = 0;
    }
    if (!m_enabled || m_interval == 0 || !m_onTimer)
        return;
    // The interval is passed on as an int, so larger values are cut to INT_MAX.
    const int interval = m_interval > unsigned(INT_MAX) ? INT_MAX : int(m_interval);
    m_id = m_loop->startTimer(interval, [this](plat::TimerId id) { tick(id); });
    if (!m_id)
        throw EOutOfResources("Zu wenig Zeitgeber verfügbar");
}

void TTimer::tick(plat::TimerId id)
{
    // A tick of a timer this one has since replaced is not its own.
    if (id == m_id && m_onTimer)
        m_onTimer(this);
}
