#pragma once
// A folder of the fuzz run's own for targets that read their input from a
// file: made on the first use, removed with everything in it at exit.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzscratch {

// The folder's path, ending with '/'.
inline const std::string& folder()
{
    // Never destroyed: the removal at exit still needs it.
    static const std::string* path = [] {
        std::string name = "/tmp/gh-fuzz-XXXXXX";
        if (!mkdtemp(name.data()))
            __builtin_trap();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder(), ignored);
        });
        return new std::string(name + "/");
    }();
    return *path;
}

// Writes the bytes as the whole file folder() + name; returns its path.
inline std::string writeFile(const std::string& name, const void* data, std::size_t size)
{
    const std::string path = folder() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size))
        __builtin_trap();
    std::fclose(f);
    return path;
}

}  // namespace fuzzscratch
