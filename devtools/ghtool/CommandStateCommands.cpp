// app-run's topics of the main window's command state: "controls", one line
// per id the main window asks of the session stack with the state read back
// from its controls, and "buttons", the tool bars' buttons.

#include <cstdio>
#include <string>

#include "AppRun.h"
#include "CommandState.h"
#include "MainForm.h"
#include "MainFormDump.h"

namespace ghtool {
namespace {

bool printControls(const std::string& argument)
{
    if (!argument.empty())
        return false;
    for (const cmdstate::ControlRow& row : cmdstate::controlTable()) {
        const cmdstate::ControlReadback r = cmdstate::readControl(*theMainForm, row);
        std::printf("control %d enabled=%s visible=%s\n", row.id, cmdstate::readbackText(r.enabled).c_str(),
                    cmdstate::readbackText(r.visible).c_str());
    }
    return true;
}

bool printButtons(const std::string& argument)
{
    if (!argument.empty())
        return false;
    printMainFormButtons(*theMainForm);
    return true;
}

const AppRunTopic kTopics[] = {
    {"controls", "", printControls},
    {"buttons", "", printButtons},
};

GHTOOL_APP_RUN_TOPICS(kTopics);

}  // namespace
}  // namespace ghtool
