/*
 * Takes the place of the current sink when built and puts it back when destroyed, so nested
 * recorders must end in reverse order.
 */
#pragma once
// A progress sink that records every call while it is installed.

#include <utility>
#include <vector>

#include "ProgressListener.h"

class RecordingProgressSink : public ProgressSink {
public:
    RecordingProgressSink() : m_previous(setProgressSink(this)) {}
    ~RecordingProgressSink() override { setProgressSink(m_previous); }
    // A copy's destructor would restore the earlier sink too soon.
    RecordingProgressSink(const RecordingProgressSink&) = delete;
    RecordingProgressSink& operator=(const RecordingProgressSink&) = delete;
    void showProgress(int done, int total) override { calls.emplace_back(done, total); }

    std::vector<std::pair<int, int>> calls;

private:
    ProgressSink* m_previous;
};
