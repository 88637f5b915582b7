#pragma once
// Progress of long operations. GProgressListener is what an operation reports
// to; ProgressListener maps its steps onto a range of percent of the main
// window's progress bar, so that the stages of one operation can each fill
// their own part of the bar. The bar itself is behind a ProgressSink, which
// the main window installs; without one, progress goes nowhere.

#include <cstdint>

class GProgressListener {
public:
    virtual ~GProgressListener() = default;
    virtual void begin(uint32_t total) = 0;
    virtual void step(uint32_t done) = 0;
    virtual void end() = 0;
};

class ProgressListener : public GProgressListener {
public:
    ProgressListener() = default;

    // A pair of percents, from <= to.
    void setRange(int32_t from, int32_t to);
    int32_t from() const { return m_from; }
    int32_t to() const { return m_to; }

    void begin(uint32_t total) override;
    void step(uint32_t done) override;
    // Hides the bar only when the range ends at 100, so that a following
    // stage continues from where this one stopped.
    void end() override;

private:
    int32_t m_from = 0;
    int32_t m_to = 100;
    uint32_t m_total = 1;
    int32_t m_last = 0;
};

// The progress bar of the main window's status bar.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void showProgress(int done, int total) = 0;
};

// Installs a sink (not owned; null for none) and returns the previous one.
ProgressSink* setProgressSink(ProgressSink* sink);

// Shows done of total on the progress bar; (0, 1) hides it. Nothing happens
// while no sink is installed.
void showProgress(int done, int total);
// showProgress(value, 100).
void showProgressPercent(int value);
