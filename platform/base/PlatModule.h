#pragma once
// Outside libraries loaded at run time by file name, as the program loads its
// mail client, scanner driver and plug-ins. They are looked up in the module
// folder: GLIMMERHAUS_MODULE_DIR when set, else the program's own folder.

#include <string>

namespace plat {

std::string moduleFolder();

// A bare file name is looked up in the module folder, a path is taken as it
// is. Null when the file is missing or is no loadable library.
void* loadModule(const std::string& fileName);
// Null when the module has no such entry.
void* moduleEntry(void* module, const char* name);
void unloadModule(void* module);

}  // namespace plat
