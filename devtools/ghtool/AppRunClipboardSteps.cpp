// app-run's steps for the program among others on a desktop: "sh COMMAND"
// runs a shell command (xclip, an XDND sender) while the program goes on
// serving its loop, and "print clipboard" shows what the clipboard offers.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "AppRun.h"
#include "Clipboard.h"
#include "GGeometry.h"
#include "MainForm.h"
#include "PlatClipboard.h"
#include "PlatProcess.h"
#include "VclApplication.h"

namespace {

using ghtool::AppRunStep;
using ghtool::AppRunTopic;

// The shell step starts a child process and polls it, serving the program's messages between
// polls, so that a command which needs an answer from this very program can get one. The clipboard
// topic prints the picture size the program reports, then the formats and text read through the
// clipboard calls themselves. A failed command is an output line, while a false return is kept for
// a wrong argument.
constexpr auto kCommandLimit = std::chrono::seconds(120);

bool stepShell(const std::string& command)
{
    if (command.empty())
        return false;
    const int pid = plat::startProcess("/bin/sh", {"-c", command});
    // The step's text was right, so this returns true and is not reported as a bad step.
    if (pid <= 0) {
        std::printf("sh: cannot start\n");
        return true;
    }
    const auto end = std::chrono::steady_clock::now() + kCommandLimit;
    int code = -1;
    while (!plat::processHasEnded(pid, code)) {
        if (std::chrono::steady_clock::now() > end) {
            // After the limit the step stops waiting, so one hanging command cannot stop the
            // script.
            plat::releaseProcess(pid);
            std::printf("sh: still running after %lld s\n", static_cast<long long>(kCommandLimit.count()));
            return true;
        }
        Application->ProcessMessages();
        // Keeps the polling from using a whole processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("sh: exit %d\n", code);
    return true;
}

bool printClipboard(const std::string& argument)
{
    if (!argument.empty() || !theMainForm || !theMainForm->clipboard)
        return false;
    const GSize size = theMainForm->clipboard->getPictureSize();
    std::printf("clipboard picture %dx%d formats", size.width, size.height);
    if (OpenClipboard(0)) {
        // Zero starts the enumeration, and a zero result ends it.
        for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
            char name[256] = {};
            // Predefined formats have no registered name and print as numbers, CF_TEXT as 1.
            if (GetClipboardFormatNameA(f, name, int(sizeof name)) > 0)
                std::printf(" \"%s\"", name);
            else
                std::printf(" %u", f);
        }
        const HANDLE text = IsClipboardFormatAvailable(CF_TEXT) ? GetClipboardData(CF_TEXT) : 0;
        const char* p = text ? static_cast<const char*>(GlobalLock(text)) : nullptr;
        if (p) {
            // The block can be larger than its text or lack a terminator, so GlobalSize bounds the
            // search.
            std::printf(" text=%s", ghtool::appRunQuoted(std::string(p, strnlen(p, GlobalSize(text)))).c_str());
            GlobalUnlock(text);
        }
        CloseClipboard();
    }
    std::printf("\n");
    return true;
}

const AppRunStep kSteps[] = {
    {"sh", "COMMAND", stepShell},
};
GHTOOL_APP_RUN_STEPS(kSteps);

const AppRunTopic kTopics[] = {
    {"clipboard", "", printClipboard},
};
GHTOOL_APP_RUN_TOPICS(kTopics);

}  // namespace
