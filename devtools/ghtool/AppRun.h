#pragma once
// What ghtool app-run prints on a "print TOPIC [ARGUMENT]" step. Each file
// that knows a part of the running program registers its topics with
// GHTOOL_APP_RUN_TOPICS; the printer runs at an idle point of the program's
// loop with the main window shown and gets the text after the topic's name
// (empty when none). It returns false when the argument is wrong; app-run
// then prints "print TOPIC: bad argument".

#include <cstddef>
#include <string>

namespace plat {
struct ModalLoop;
}

namespace ghtool {

struct AppRunTopic {
    const char* name;
    const char* usage;  // the argument, as --help shows it ("" for none)
    bool (*print)(const std::string& argument);
};

struct AppRunTopicTable {
    AppRunTopicTable(const AppRunTopic* topics, std::size_t count);
};

// A step of the script that a file adds: it gets the text after the step's
// word and returns false when that text is wrong (app-run then prints
// "bad step: STEP").
struct AppRunStep {
    const char* name;
    const char* usage;
    bool (*run)(const std::string& argument);
};

struct AppRunStepTable {
    AppRunStepTable(const AppRunStep* steps, std::size_t count);
};

// Called at the entry of every modal loop of the run, before the loop gets
// its answer (null: none).
using AppRunModalWatcher = void (*)(const plat::ModalLoop& loop);
AppRunModalWatcher& appRunModalWatcher();

// The C-style quoting of the dumps: '"' and '\' escaped, CR and LF as \r, \n.
std::string appRunQuoted(const std::string& text);

}  // namespace ghtool

#define GHTOOL_APP_RUN_TOPICS(table) \
    static const ghtool::AppRunTopicTable ghtoolAppRunTopicTable(table, sizeof(table) / sizeof((table)[0]))
#define GHTOOL_APP_RUN_STEPS(table) \
    static const ghtool::AppRunStepTable ghtoolAppRunStepTable(table, sizeof(table) / sizeof((table)[0]))
