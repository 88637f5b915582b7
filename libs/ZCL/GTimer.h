#pragma once
// A timer without a window: its ticks come from the event loop of the thread
// that started it (the GUI thread), one at a time, never inside other code,
// and reach the callback with the timer itself.

#include <cstdint>

#include "GContainers.h"
#include "GFunctor.h"

class GTimer;
using CbTimer = GFunctorBase1_void<GTimer*>;

class GTimer {
public:
    // The timer owns the callback; it is made stopped.
    GTimer(CbTimer* callback, int interval);
    virtual ~GTimer();
    GTimer(const GTimer&) = delete;
    GTimer& operator=(const GTimer&) = delete;

    // False when already running or when the loop refuses the timer.
    bool start();
    // False when not running or when the loop refuses to kill the timer. A
    // tick of the old id still pending is dropped.
    bool stop();
    void setRunning(bool running) { running ? (void)start() : (void)stop(); }
    // Stops the timer and stores the interval; the caller starts it again.
    void setInterval(int milliseconds);
    void fire();

    bool isRunning() const { return m_running; }
    int interval() const { return m_interval; }
    // The loop's id of the last start; 0 while never started.
    uint32_t timerId() const { return m_timerId; }

    // The loop's tick handler: fires the timer recorded under the id; an id
    // without a running timer does nothing.
    static void timerProc(uint32_t id);

private:
    uint32_t m_timerId = 0;
    CbTimer* m_callback;
    int m_interval;
    bool m_running = false;
};

// Running timer ids to their timers; one map for the program.
using TimerMap = GMap<unsigned int, GTimer*>;
