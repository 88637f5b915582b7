#pragma once
// Layer and picture records as files, shared by ghtool's picture commands.

#include <functional>
#include <string>

class GStream;
namespace GH {
class Picture;
}

namespace ghtool {

// What write puts into a stream, saved as the file at path.
bool saveRecord(const std::string& path, const std::function<bool(GStream&)>& write, std::string& error);
// The picture record in the file, read into picture.
bool loadPicture(const std::string& path, GH::Picture& picture, std::string& error);

}  // namespace ghtool
