#pragma once
// Thin functions over the operating system: starting programs, opening
// documents with the desktop, the system's version code, the memory status
// and the wait cursor.

#include <cstdint>

#include "GFileName.h"
#include "GGeometry.h"
#include "GString.h"

// Memory figures in bytes. They stay below 4 GiB as the system's 32-bit
// figures did (larger values read 0xFFFFFFFF), so the upper halves are 0.
struct MemoryStatus {
    MemoryStatus();
    void update();

    uint32_t memoryLoad = 0;  // percent of physical memory in use
    uint64_t totalPhys = 0;
    uint64_t availPhys = 0;
    uint64_t totalPageFile = 0;
    uint64_t availPageFile = 0;
};

// Always 80 ("WinXP") here, so callers choose the layouts of the newest system they know.
int getWindowsVersion();
// "Win95", "Win98", ... for the codes 10 to 90; "Unknown" for any other.
GString windowsVersionName(int code);

// Starts the program with the arguments (one string, split by the Windows
// command-line rules; no shell is involved). False when it cannot be started.
// Otherwise waits a bounded time until the program is idle, with `wait` also
// for its end, and stores its exit code when exitCode is given and the code
// can be read.
bool runProgram(const GFileName& program, const GString& arguments, bool wait, int* exitCode);

// Opens a document, folder or web address with the desktop; reports nothing.
void shellOpen(const GString& target);

// The mouse position in screen coordinates.
GPoint getCursorPos();
// The primary screen's width and height in pixels.
GSize getScreenSize();
// The work area (the screen without task bars): right - left by bottom - top.
GSize getWorkAreaSize();

// Shows the wait cursor while it lives; nested ones restore in reverse order.
class GTmpWaitCursor {
public:
    GTmpWaitCursor();
    virtual ~GTmpWaitCursor();
    GTmpWaitCursor(const GTmpWaitCursor&) = delete;
    GTmpWaitCursor& operator=(const GTmpWaitCursor&) = delete;

private:
    uint32_t m_previous;
};
