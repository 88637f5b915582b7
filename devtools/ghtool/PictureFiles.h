#pragma once
// Layer and picture records as files, shared by ghtool's picture commands.

#include <functional>
#include <string>

class GStream;
namespace GH {
class Picture;
}

namespace ghtool {

// One layer option of picture-from (and encode) with the layer it applies
// to: --name, --mix, --transparency, --hidden, --active, --deform, --selection.
struct LayerOption {
    std::string name;
    std::string layer;  // the layer index as given
    std::string value;
};

// Applies the option as picture-from does; false with a reason.
bool applyOption(GH::Picture& picture, const LayerOption& option, std::string& error);

// What write puts into a stream, saved as the file at path.
bool saveRecord(const std::string& path, const std::function<bool(GStream&)>& write, std::string& error);
// The picture record in the file, read into picture.
bool loadPicture(const std::string& path, GH::Picture& picture, std::string& error);
// The same with the picture's history: its default session begun, undo and
// redo allowed.
bool openWithHistory(const std::string& in, GH::Picture& picture, std::string& error);

}  // namespace ghtool
