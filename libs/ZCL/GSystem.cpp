/*
 * Translates between the library's types and the plat layer, which does the actual work: strings
 * go in as std::string, figures and coordinates come back as plain structs. The version code and
 * its names are the exception, being constants kept here. No state is held between calls apart
 * from what a MemoryStatus or GTmpWaitCursor object stores for itself.
 */
#include "GSystem.h"

#include <string>

#include "PlatProcess.h"
#include "PlatSystem.h"

namespace {

// The system's own figures were 32-bit.
uint64_t cap32(uint64_t value)
{
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : value;
}

// How long runProgram waits for the new program to settle before it goes on.
constexpr int kStartupWaitMs = 5000;

constexpr int kWindowsXp = 80;

std::string toStd(const GString& s)
{
    // The length is passed along, so a zero byte inside the string does not cut it short.
    return std::string(s.c_str(), static_cast<size_t>(s.length()));
}

}  // namespace

MemoryStatus::MemoryStatus()
{
    update();
}

void MemoryStatus::update()
{
    // If the query fails, the fields keep what they held: the last good reading, or the zeros of a
    // new object.
    plat::MemoryFigures figures;
    if (!plat::memoryFigures(figures))
        return;
    memoryLoad = figures.loadPercent;
    totalPhys = cap32(figures.totalPhysical);
    availPhys = cap32(figures.availablePhysical);
    totalPageFile = cap32(figures.totalPageFile);
    availPageFile = cap32(figures.availablePageFile);
}

int getWindowsVersion()
{
    return kWindowsXp;
}

GString windowsVersionName(int code)
{
    static const struct {
        int code;
        const char* name;
    } kNames[] = {{10, "Win95"},    {20, "Win98"},   {30, "Win98SE"}, {40, "WinME"},          {50, "WinNT351"},
                  {60, "WinNT4"},   {70, "Win2000"}, {80, "WinXP"},   {90, "Win.NetServer"}};
    for (const auto& entry : kNames)
        if (entry.code == code)
            return entry.name;
    return "Unknown";
}

bool runProgram(const GFileName& program, const GString& arguments, bool wait, int* exitCode)
{
    int pid = plat::startProcess(toStd(program), plat::splitWindowsCommandLine(toStd(arguments)));
    if (pid < 0)
        return false;
    // This wait happens with wait false as well, so the caller can be held up in both cases.
    plat::waitForProcessIdle(pid, kStartupWaitMs);
    if (!wait) {
        plat::releaseProcess(pid);
        return true;
    }
    int code = 0;
    // A failed read leaves *exitCode untouched and the result true, since true stands for a
    // started program.
    if (plat::waitForProcessExit(pid, code) && exitCode)
        *exitCode = code;
    return true;
}

void shellOpen(const GString& target)
{
    plat::shellOpen(toStd(target));
}

GTmpWaitCursor::GTmpWaitCursor() : m_previous(plat::setCursor(plat::kCursorWait)) {}

GTmpWaitCursor::~GTmpWaitCursor()
{
    plat::setCursor(m_previous);
}

GPoint getCursorPos()
{
    GPoint p;
    plat::cursorPosition(p.x, p.y);
    return p;
}

GSize getScreenSize()
{
    const plat::ScreenMetrics m = plat::screenMetrics();
    return GSize(m.width, m.height);
}

GSize getWorkAreaSize()
{
    const plat::ScreenMetrics m = plat::screenMetrics();
    return GSize(m.workRight - m.workLeft, m.workBottom - m.workTop);
}
