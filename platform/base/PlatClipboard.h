#pragma once
// The clipboard and its format numbers. The standard formats keep their
// fixed numbers, named formats get an id from the process's registry.
//
// The clipboard belongs to the desktop, one per process (no X selections).
// A window opens it, puts global memory blocks (or a bitmap for CF_BITMAP)
// on it, which the clipboard then owns and frees when it is emptied, and
// closes it. CF_BITMAP put there is also offered as CF_DIB (a packed 32-bit
// DIB, 40-byte header, rows bottom-up) and CF_DIB as CF_BITMAP, made on the
// first request; the drawing layer installs those conversions. The clipboard
// is emptied when the process ends normally. Safe from any thread.

#include <cstddef>
#include <vector>

#include "PlatGlobalMemory.h"
#include "PlatWinTypes.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_HDROP = 15;

// The id of a named format, from 0xC000 up: the first registration of a name
// gives a new id, every later one (the name compared without regard to ASCII
// case) the same id for the life of the process. An empty name, a name longer
// than 255 bytes or a full registry gives 0.
UINT RegisterClipboardFormatA(const char* name);

// Clipboard data: a global memory block, or an HBITMAP for CF_BITMAP.
using HANDLE = uint32_t;

// Fails while another window of the process has the clipboard open, or a
// plat::ScopedClipboardHold holds it; opening it again with the window that
// has it open succeeds. window may be 0.
BOOL OpenClipboard(HWND window);
BOOL CloseClipboard();
// Frees what the clipboard holds; the window that opened it becomes the owner.
BOOL EmptyClipboard();
// Puts data on the open clipboard in place of what the format held; the
// clipboard owns it from then on. 0 when the clipboard is not open or the
// handle is 0 (the caller keeps the data then).
HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard's data in the format, made from the other bitmap format when
// needed; the clipboard still owns it. 0 when it is not open or has none.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The format after `format` (0: the first), in the order they were set, the
// formats made on request after them; 0 after the last.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
// The window that emptied the clipboard last.
HWND GetClipboardOwner();

namespace plat {

// The drawing layer's part: bitmaps to packed DIBs and back, and freeing a
// bitmap. Installed by the drawing layer as it starts; without it CF_BITMAP
// and CF_DIB are not made from each other.
struct ClipboardBitmapLayer {
    bool (*packBitmap)(HANDLE bitmap, std::vector<uint8_t>& packed) = nullptr;
    HANDLE (*bitmapFromPacked)(const void* data, std::size_t size) = nullptr;
    void (*deleteBitmap)(HANDLE bitmap) = nullptr;
};
void setClipboardBitmapLayer(const ClipboardBitmapLayer& layer);

// While an object lives, the clipboard is held open as another program
// holding it open would: OpenClipboard fails.
class ScopedClipboardHold {
public:
    ScopedClipboardHold();
    ~ScopedClipboardHold();
    ScopedClipboardHold(const ScopedClipboardHold&) = delete;
    ScopedClipboardHold& operator=(const ScopedClipboardHold&) = delete;
};

}  // namespace plat
