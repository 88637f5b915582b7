#pragma once
// TTimer over the event loop's timers of the thread that made it: OnTimer
// runs only from that loop, one tick at a time, never inside other code.
// The timer runs while Enabled is true, Interval is above 0 and OnTimer is
// set; any change restarts it, and switching it off drops a pending tick.

#include "PlatEventLoop.h"
#include "VclObject.h"

class TTimer : public TComponent {
    VCL_CLASS(TTimer, TComponent)

public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    unsigned GetInterval() const { return m_interval; }
    void SetInterval(unsigned interval);
    TNotifyEvent GetOnTimer() const { return m_onTimer; }
    void SetOnTimer(const TNotifyEvent& onTimer);

private:
    void update();
    void tick(plat::TimerId id);

    plat::EventLoop* m_loop;
    plat::TimerId m_id = 0;
    bool m_enabled = true;
    unsigned m_interval = 1000;
    TNotifyEvent m_onTimer;
};
