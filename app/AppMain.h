#pragma once
// The program's entry and what it calls directly: the switches that end at
// once, the argument split, the single-instance record through which a
// second start hands its arguments to the running window, the forms of the
// start and the WM_COPYDATA commands that carry arguments to a main window.

#include <cstdint>

#include "GSharedMemory.h"
#include "GString.h"
#include "PlatWinTypes.h"

// The single-instance record: the running main window's handle, 0 while the
// first instance is still starting.
class IPCInfo : public GSharedMemory {
public:
    // Throws GExSharedMemory when the record cannot be made.
    explicit IPCInfo(const GString& name);
    void setWindow(HWND window);
    HWND getWindow();
};

// The command numbers of the records a main window receives.
enum CopyDataCommand : uint32_t {
    cdOpenFile = 1,
    cdOpenForPrint = 2,
    cdOpenTutor = 3,
    cdDvdLayout = 4,
    cdDvdLayoutBackground = 5,
    cdSkinEditor = 10,
    cdTemplateEditor = 11,
};

// Appends the arguments of one command-line text.
void splitCommandLine(const GString& line, GStringVector& args);
// The arguments of argv: the shell has split them already, so the text's
// quote walk is not repeated (it would drop a '"' a file name may hold);
// only a joined line that names an existing file or folder is taken whole,
// so that an unquoted path with blanks still opens.
void splitArguments(int argc, char** argv, GStringVector& args);
// Sends the commands the arguments ask for; nothing for window 0 or no
// arguments.
void forwardCommandLine(HWND window, const GStringVector& args);

// The main window, the console and the four tool windows; false (with the
// console and tool windows made so far deleted) when one cannot be made.
bool createForms();
void destroyForms();

// Hooks of the start for tests: a step that answers false fails there.
struct StartHooks {
    // Called before the console (2) and each tool window (3 to 6).
    bool (*beforeForm)(int step) = nullptr;
    // Called once the main window is shown, before the message loop.
    void (*started)() = nullptr;
};
StartHooks& startHooks();

// The whole program; 0 in every case.
int glimmerhausMain(int argc, char** argv);
