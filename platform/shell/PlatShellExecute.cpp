/*
 * Looks at the form of the target and at the file system to decide whether it is started as a
 * program with its arguments or handed to plat::shellOpen. Both entry points run through execute,
 * whose answer counts as success above 32, and differ in whether the caller gets the process id.
 */
#include "PlatShellExecute.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "PlatProcess.h"

namespace {

// "scheme:" with a scheme of letters, digits, '+', '-', '.', then "//", or
// "mailto:".
bool isWebAddress(const std::string& text)
{
    const std::size_t colon = text.find(':');
    // At least two characters must stand before the colon, so a drive path such as "C:/x" is not
    // taken for a scheme.
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return text.compare(colon, 3, "://") == 0 || text.compare(0, 7, "mailto:") == 0;
}

bool isProgram(const std::string& path)
{
    struct stat st {};
    // Folders usually carry the execute bit too, so access alone would accept them; the regular
    // file test keeps them out.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

int execute(const char* verb, const char* file, const char* parameters, bool keepProcess, uint32_t& process)
{
    process = 0;
    // Verbs are names of the shell's registry, which ignores their case.
    if (verb && verb[0] != '\0' && strcasecmp(verb, "open") != 0)
        return SE_ERR_NOASSOC;
    if (!file || file[0] == '\0')
        return SE_ERR_FNF;
    const std::string target(file);
    if (isWebAddress(target)) {
        plat::shellOpen(target);
        return SE_ERR_OPEN_OK;
    }
    const bool hasFolder = target.find('/') != std::string::npos;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (isProgram(target) || (!hasFolder && !exists)) {
        // A bare name that is no file here is a program looked up in PATH.
        const std::vector<std::string> args = plat::splitWindowsCommandLine(parameters ? parameters : "");
        // The "./" gives a file of the current folder a path, so that it is started and not a
        // program of the same name from PATH.
        const int pid = plat::startProcess(hasFolder ? target : (exists ? "./" + target : target), args);
        if (pid < 0)
            return SE_ERR_FNF;
        // Without the id the caller could not wait for the process, so it is released here.
        if (keepProcess)
            process = static_cast<uint32_t>(pid);
        else
            plat::releaseProcess(pid);
        return SE_ERR_OPEN_OK;
    }
    if (!exists)
        return SE_ERR_FNF;
    plat::shellOpen(target);
    return SE_ERR_OPEN_OK;
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, const char* verb, const char* file, const char* parameters, const char*, int)
{
    uint32_t process = 0;
    return static_cast<HINSTANCE>(execute(verb, file, parameters, false, process));
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info)
{
    if (!info)
        return FALSE;
    const int answer = execute(info->lpVerb, info->lpFile, info->lpParameters,
                               (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0, info->hProcess);
    info->hInstApp = static_cast<HINSTANCE>(answer);
    return answer > 32 ? TRUE : FALSE;
}
