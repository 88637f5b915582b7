#pragma once
// Starting other programs: straight to exec, never through a shell, with the
// arguments as a list. Callers that hold a Windows-style command line split it
// with splitWindowsCommandLine first.

#include <string>
#include <vector>

namespace plat {

// Splits an argument string by the C runtime rules of Windows programs:
// blanks and tabs separate arguments outside double quotes; 2n backslashes
// before a quote give n backslashes and the quote toggles quoting, 2n+1 give
// n backslashes and a literal quote; other backslashes are literal; inside
// quotes, "" is a literal quote.
std::vector<std::string> splitWindowsCommandLine(const std::string& line);

// Starts `program` (a path, or a bare name looked up in PATH) with `args`
// (argv[1] on). Returns the process id, or -1 when it could not be started,
// a failed exec included.
int startProcess(const std::string& program, const std::vector<std::string>& args);

// Waits, for at most maxMilliseconds, until the process is idle for input.
// A process started by startProcess gets a pipe, named to it by the
// environment variable GLIMMERHAUS_INPUT_IDLE_FD: our programs announce on it
// that they will signal (at start) and then signal when their event loop
// first waits for input with nothing queued, and the wait ends on that
// signal or on the end of the pipe (the process ended). A program that does
// not announce itself, or one not started here, is idle when it sleeps
// (waits for input or an event) or has ended, as /proc tells.
void waitForProcessIdle(int pid, int maxMilliseconds);

// Signals a waiting parent that this process is idle for input; only the
// first call does anything. The event loop calls it.
void signalInputIdle();

// Waits for the end of a started process and reaps it. True with its exit code
// (128 + the signal number when a signal ended it).
bool waitForProcessExit(int pid, int& exitCode);

// One look without waiting: true when the started process has ended (it is
// reaped then, its exit code stored) or is no child of ours; false while it
// runs.
bool processHasEnded(int pid, int& exitCode);

// Gives up interest in a started process: it is reaped in the background when
// it ends, so it never lingers as a zombie.
void releaseProcess(int pid);

// Opens a document, folder or web address with the desktop's opener:
// xdg-open, or the program named by GLIMMERHAUS_SHELL_OPEN (tests and CI set
// it, so nothing is ever opened there). Reports nothing.
void shellOpen(const std::string& target);

}  // namespace plat
