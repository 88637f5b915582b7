#include "ProgressListener.h"

namespace {

ProgressSink* g_sink = nullptr;

}  // namespace

ProgressSink* setProgressSink(ProgressSink* sink)
{
    ProgressSink* previous = g_sink;
    g_sink = sink;
    return previous;
}

void showProgress(int done, int total)
{
    if (g_sink)
        g_sink->showProgress(done, total);
}

void showProgressPercent(int value)
{
    showProgress(value, 100);
}

void ProgressListener::setRange(int32_t from, int32_t to)
{
    m_from = from;
    m_to = to;
}

void ProgressListener::begin(uint32_t total)
{
    m_total = total ? total : 1;
    m_last = 0;
}

void ProgressListener::step(uint32_t done)
{
    // A 32-bit product and an unsigned division: the share of a run is
    // computed the same way whatever the range.
    const uint32_t share = ((uint32_t(m_to) - uint32_t(m_from)) * done) / m_total;
    const int32_t percent = int32_t(uint32_t(m_from) + share);
    if (percent == m_last)
        return;
    m_last = percent;
    showProgress(percent, 100);
}

void ProgressListener::end()
{
    if (m_to == 100)
        showProgress(0, 1);
}
