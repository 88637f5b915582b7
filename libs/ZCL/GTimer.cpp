/*
 * Connects the loop's timers to GTimer objects through a map from id to object: start() records
 * the id the loop hands out, timerProc() looks it up on a tick and fires, stop() removes it.
 */
#include "GTimer.h"

#include "PlatEventLoop.h"

namespace {

TimerMap& timerMap()
{
    static TimerMap map;
    return map;
}

}  // namespace

GTimer::GTimer(CbTimer* callback, int interval) : m_callback(callback), m_interval(interval) {}

GTimer::~GTimer()
{
    // Stopping comes before the delete, because a timer left in the map would be fired with its
    // callback gone.
    stop();
    delete m_callback;
}

bool GTimer::start()
{
    if (m_running)
        return false;
    uint32_t id = plat::EventLoop::current().startTimer(m_interval, &GTimer::timerProc);
    if (id == 0)
        return false;
    m_timerId = id;
    timerMap()[id] = this;
    m_running = true;
    return true;
}

bool GTimer::stop()
{
    if (!m_running || !plat::EventLoop::current().killTimer(m_timerId))
        return false;
    m_running = false;
    timerMap().erase(m_timerId);
    return true;
}

void GTimer::setInterval(int milliseconds)
{
    stop();
    m_interval = milliseconds;
}

void GTimer::fire()
{
    if (m_callback)
        m_callback->invoke(this);
}

void GTimer::timerProc(uint32_t id)
{
    auto it = timerMap().find(id);
    if (it != timerMap().end())
        it->second->fire();
}
