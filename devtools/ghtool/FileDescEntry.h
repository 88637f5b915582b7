#pragma once
// The image browser's list entry of one path, as ghtool file-desc makes it:
// the shell item of the path under its folder, named by the shell.

#include <memory>
#include <string>

#include "FileDesc.h"

namespace ghtool {

std::unique_ptr<FileDesc> entryFor(HDC dc, std::string path);

}  // namespace ghtool
