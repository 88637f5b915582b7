#pragma once
// The clipboard and its format numbers. The standard formats keep their
// fixed numbers, named formats get an id from the process's registry.
//
// The clipboard belongs to the desktop, one per process. Where a shared
// clipboard is installed (plat::ClipboardShare: the X display's), what the
// process puts there is offered to other programs once it closes the
// clipboard, and while another program's data is on the shared clipboard,
// opening the clipboard shows that data's formats, fetched from the other
// program on the first GetClipboardData. A window opens it, puts global memory blocks (or a bitmap for CF_BITMAP)
// on it, which the clipboard then owns and frees when it is emptied, and
// closes it. CF_BITMAP put there is also offered as CF_DIB (a packed 32-bit
// DIB, 40-byte header, rows bottom-up) and CF_DIB as CF_BITMAP, made on the
// first request; the drawing layer installs those conversions. The clipboard
// is emptied when the process ends normally. Safe from any thread.

#include <cstddef>
#include <string>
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
// The name a format was first registered under, cut to size - 1 bytes and a
// NUL; the bytes copied, 0 for a format that was never registered.
int GetClipboardFormatNameA(UINT format, char* buffer, int size);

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

// The id a name was registered under (compared as RegisterClipboardFormatA
// does), 0 when it never was; registers nothing.
UINT findClipboardFormat(const std::string& name);

// One format's data as the shared clipboard carries it: the bytes of a
// global memory block; for CF_BITMAP, the packed DIB under CF_DIB.
struct ClipboardItem {
    UINT format = 0;
    std::vector<uint8_t> bytes;
};

// A clipboard shared with other programs. The clipboard calls it on the
// thread that uses the clipboard: publish and foreignFormats without its own
// lock, fetch with it held (so fetch must not use the clipboard).
class ClipboardShare {
public:
    virtual ~ClipboardShare() = default;
    // The process closed the clipboard after changing it: what it holds now,
    // in the order set; empty when it emptied the clipboard and set nothing.
    virtual void publish(std::vector<ClipboardItem> items) = 0;
    // True while another program's data (or nobody's) is on the shared
    // clipboard, with the formats it can be had in and what tells this data
    // from the next (0 when nothing does: it is fetched anew each time);
    // false while the process's own data is.
    virtual bool foreignFormats(std::vector<UINT>& formats, uint64_t& identity) = 0;
    // Another program's data in one of those formats; false when it cannot be
    // had (the program went, answered nothing in time, sent no such data).
    virtual bool fetch(UINT format, std::vector<uint8_t>& bytes) = 0;
};
// Installs the share (not owned); null keeps the clipboard in the process.
void setClipboardShare(ClipboardShare* share);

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
