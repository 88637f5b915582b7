#pragma once
// Files dropped on a window from outside: a window that accepts them gets
// WM_DROPFILES (posted) with an HDROP, a global memory block holding a
// DROPFILES record and the names. The receiver reads the names with
// DragQueryFileA and frees the block with DragFinish. The same block is the
// clipboard's CF_HDROP. Our own declarations with the meanings the shell
// interface defines; only 8-bit names.

#include <string>
#include <vector>

#include "PlatGlobalMemory.h"
#include "PlatWindow.h"

using HDROP = HGLOBAL;

// The 20-byte header of the block, little-endian in this order; the names
// follow at pFiles, each ended by a NUL, and one more NUL ends the list.
struct DROPFILES {
    DWORD pFiles;
    POINT pt;  // the drop point, in client coordinates unless fNC
    BOOL fNC;  // dropped on the non-client area
    BOOL fWide;
};

constexpr std::size_t kDropFilesHeaderSize = 20;

// Lets the window accept dropped files, or stops it.
void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFFFFFF: the number of names. With a null buffer: the length of
// name `index` without its NUL. Otherwise the name cut to size - 1 bytes and
// a NUL, answering the bytes copied. 0 for a block that is no file list, for
// an index past the last name and for a size of 0.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);
// The drop point; TRUE when it is in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the block.
void DragFinish(HDROP drop);

namespace plat {

// A block holding the names and the point (zero-filled, exactly
// 20 + the name bytes + one NUL per name + 1); 0 when memory runs out.
HDROP makeDropFiles(const std::vector<std::string>& names, POINT point, bool nonClient);

// Drops files on the window at a point in its client coordinates, as the
// desktop does: the window, or the nearest of its parents, that accepts
// files gets WM_DROPFILES with the point in its own client coordinates.
// False when none accepts or the message could not be posted (the block is
// freed then).
bool dropFiles(HWND window, const std::vector<std::string>& names, POINT point);

// Whether the window accepts dropped files.
bool acceptsFiles(HWND window);

}  // namespace plat
