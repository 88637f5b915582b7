#pragma once
// Test helper: how many shm entries a named object's family has in /dev/shm,
// so tests can show that nothing is left behind.

#include <cstring>
#include <string>

#include <dirent.h>

#include "PlatNamedObjects.h"

namespace ghtest {

inline int namedObjectEntries(const std::string& name)
{
    std::string encoded = plat::namedObjectName(plat::NamedObjectKind::Block, name);
    encoded = encoded.substr(encoded.find('.') + 1);
    int count = 0;
    if (DIR* dir = opendir("/dev/shm")) {
        while (dirent* entry = readdir(dir))
            if (std::strstr(entry->d_name, encoded.c_str()))
                ++count;
        closedir(dir);
    }
    return count;
}

}  // namespace ghtest
