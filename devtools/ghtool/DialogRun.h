#pragma once
// The dialogs that ghtool dialog-run knows. Each dialog's file registers an
// adapter with GHTOOL_DIALOG_RUN: it makes the dialog from the run's
// options (--set NAME=VALUE, --picture FILE, --param NAME=VALUE, --config
// KEY=VALUE) and prints what the dialog gives back as "read NAME=VALUE"
// lines (or its own) once the modal run ended.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class SkinForm;
class TComponent;

namespace ghtool {

using DialogRunValues = std::vector<std::pair<std::string, std::string>>;

struct DialogRunOptions {
    TComponent* owner = nullptr;  // the stand-in main window, or none
    DialogRunValues sets;
    DialogRunValues params;
    DialogRunValues configs;
    std::vector<std::string> pictures;

    // The value of --set NAME, or fallback.
    std::string set(const std::string& name, const std::string& fallback = "") const;
    bool hasSet(const std::string& name) const;
};

// One dialog of a run: it owns the dialog.
class DialogRunInstance {
public:
    virtual ~DialogRunInstance() = default;
    virtual SkinForm* form() = 0;
    // After the modal run with its result; prints "read ..." lines.
    virtual void printReads(int result) = 0;
};

struct DialogRunAdapter {
    const char* className;
    const char* usage;  // its options, as --help shows them
    // Null with error set for options it cannot take.
    std::unique_ptr<DialogRunInstance> (*create)(const DialogRunOptions& options, std::string& error);
};

struct DialogRunTable {
    DialogRunTable(const DialogRunAdapter* adapters, std::size_t count);
};

// Prints one line of the run (stdout, flushed).
void dialogRunPrint(const std::string& line);

// ghtool dialog-run with these arguments (the class name first), for the
// commands of one dialog that take the same run.
int dialogRun(const std::vector<std::string>& args);

}  // namespace ghtool

#define GHTOOL_DIALOG_RUN(table) \
    static const ghtool::DialogRunTable ghtoolDialogRunTable(table, sizeof(table) / sizeof((table)[0]))
