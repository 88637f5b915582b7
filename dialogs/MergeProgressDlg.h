#pragma once
// The progress window of the panorama merge: a TProgressDialog without an
// owner, shown when the merge starts, advanced per step and deleted when it
// ends. The main window installs one for the program run.

#include <functional>
#include <string>

#include "PictureMerge.h"

class TProgressDialog;

class ProgressMergeDialog : public MergeProgressDialog {
public:
    // What the window shows, for checks: "progress show ...", "progress
    // position=P" at the first and last step and each tenth, "progress
    // closed".
    using Log = std::function<void(const std::string& line)>;

    ProgressMergeDialog() = default;
    ~ProgressMergeDialog() override;
    ProgressMergeDialog(const ProgressMergeDialog&) = delete;
    ProgressMergeDialog& operator=(const ProgressMergeDialog&) = delete;

    void show(const GString& title) override;
    void setProgress(int64_t done, int64_t total) override;
    void close() override;

    void setLog(Log log) { m_log = std::move(log); }
    TProgressDialog* dialog() const { return m_dialog; }

private:
    TProgressDialog* m_dialog = nullptr;
    Log m_log;
    bool m_shownLogged = false;
    int64_t m_lastTenth = -1;
};
