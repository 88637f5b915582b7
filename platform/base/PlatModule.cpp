#include "PlatModule.h"

#include <cstdlib>

#include <dlfcn.h>

#include "PlatSystem.h"

namespace plat {

std::string moduleFolder()
{
    const char* folder = std::getenv("GLIMMERHAUS_MODULE_DIR");
    return folder && *folder ? std::string(folder) : executableFolder();
}

void* loadModule(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    // A bare name is looked for in the module folder only: with a '/' in the
    // path dlopen never searches the system's library folders.
    std::string path = fileName.find('/') == std::string::npos ? moduleFolder() + "/" + fileName : fileName;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* moduleEntry(void* module, const char* name)
{
    return module ? dlsym(module, name) : nullptr;
}

void unloadModule(void* module)
{
    if (module)
        dlclose(module);
}

}  // namespace plat
