#pragma once
// Opening documents, folders and web addresses and starting programs as the
// shell does. Our own declarations with the values the interface defines;
// only what our code uses.

#include "PlatResource.h"
#include "PlatShellFolder.h"

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;

// Answers of ShellExecuteA at or below 32 are errors.
constexpr int SE_ERR_FNF = 2;  // no such file or program
constexpr int SE_ERR_NOASSOC = 31;  // a verb other than "open"
constexpr int SE_ERR_OPEN_OK = 42;  // what a success answers

struct SHELLEXECUTEINFOA {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    const char* lpVerb;  // "open" or null
    const char* lpFile;
    const char* lpParameters;  // a program's arguments, split by the C runtime rules
    const char* lpDirectory;
    int nShow;
    HINSTANCE hInstApp;  // the answer ShellExecuteA would give
    uint32_t hProcess;  // SEE_MASK_NOCLOSEPROCESS: the started program's process id, else 0
};

// A path (or a bare name found in PATH) of an executable file starts that
// program with the parameters (plat::startProcess); anything else that
// exists (documents, folders) and every web address ("scheme://...",
// "mailto:") goes to plat::shellOpen. Greater than 32 on success.
HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int show);
// The same with the record; with SEE_MASK_NOCLOSEPROCESS a started program's
// process id comes back in hProcess for plat::waitForProcessExit (the caller
// then reaps it or calls plat::releaseProcess). FALSE on failure.
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);
