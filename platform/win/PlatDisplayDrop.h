#pragma once
// Files another program dropped on the shown desktop: the display backend
// hands them over with the point in desktop pixels, and the desktop drops
// them on the window there as a drop from its own shell would come
// (plat::dropFiles: the window, or the nearest parent, that accepts files
// gets WM_DROPFILES). No windowing declarations, so that the X code can
// include it.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Queues the drop for the calling thread's loop, which runs it once the
// backend's event reading is done; nothing happens for an empty list or a
// point where no window accepts files.
void desktopFilesDropped(int32_t x, int32_t y, const std::vector<std::string>& files);

}  // namespace plat
