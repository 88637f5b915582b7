#pragma once
// What the tests of the outside components' stand-ins read back: the call
// log a stand-in appends to, and whether its library is still mapped.

#include <dlfcn.h>

#include <fstream>
#include <string>

namespace ghtest {

// The log's lines joined by the separator.
inline std::string readStandInLog(const std::string& path, const char* separator)
{
    std::ifstream in(path);
    std::string line, all;
    while (std::getline(in, line))
        all += (all.empty() ? "" : separator) + line;
    return all;
}

// Whether the library is still mapped into the process.
inline bool stillLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

}  // namespace ghtest
