// File drops: the DROPFILES block, its reader and the desktop's drop.

#include "PlatFileDrop.h"

#include <algorithm>
#include <cstring>

#include "PlatDisplayDrop.h"
#include "PlatEventLoop.h"
#include "PlatInput.h"
#include "PlatWin_p.h"

namespace {

// Passes dropped file names between windows as one global memory block. dropFiles climbs from the
// given window to the nearest one that accepts files, has makeDropFiles build the block and posts
// it with WM_DROPFILES; after a successful post the receiver owns the block and ends it with
// DragFinish. The query functions each parse the block afresh through a DropReader and keep
// nothing between calls. Acceptance is one bit of the window's extended style, used under the tree
// lock.
constexpr DWORD kAcceptFiles = 0x00000010;  // WS_EX_ACCEPTFILES

// Built byte by byte, so the address needs no alignment: 14 00 00 00 reads as 20.
uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The block as a list of names, checked against its size: a name without
// its NUL inside the block is not one. Wide names are not read.
struct DropReader {
    explicit DropReader(HDROP drop) : m_drop(drop)
    {
        m_bytes = static_cast<const uint8_t*>(GlobalLock(drop));
        m_size = m_bytes ? GlobalSize(drop) : 0;
        // The fields read next reach to offset 19, so a shorter block has to stop here.
        if (m_size < kDropFilesHeaderSize)
            return;
        const uint32_t names = get32(m_bytes);
        // The field at 16 is fWide. A names offset equal to the size passes and gives a valid but
        // empty list.
        if (get32(m_bytes + 16) != 0 || names < kDropFilesHeaderSize || names > m_size)
            return;
        m_header = true;
        // With "a.txt" and "b" from offset 20 the entries are {20, 5} and {26, 1}; the NUL at 28
        // ends the loop.
        for (std::size_t at = names; at < m_size && m_bytes[at] != 0;) {
            const void* end = std::memchr(m_bytes + at, 0, m_size - at);
            if (!end)
                break;
            const std::size_t length = std::size_t(static_cast<const uint8_t*>(end) - (m_bytes + at));
            m_names.push_back({at, length});
            at += length + 1;
        }
    }
    ~DropReader()
    {
        if (m_bytes)
            GlobalUnlock(m_drop);
    }
    // A copy would unlock the block a second time.
    DropReader(const DropReader&) = delete;
    DropReader& operator=(const DropReader&) = delete;

    struct Name {
        std::size_t offset;
        std::size_t length;
    };

    HDROP m_drop;
    const uint8_t* m_bytes = nullptr;
    std::size_t m_size = 0;
    // True for a checked header even when no name follows; DragQueryPoint relies on it before
    // reading fields.
    bool m_header = false;
    std::vector<Name> m_names;
};

}  // namespace

void DragAcceptFiles(HWND window, BOOL accept)
{
    auto lock = plat::win::lockTree();
    plat::win::Window* w = plat::win::find(window);
    if (!w)
        return;
    if (accept)
        w->exStyle |= kAcceptFiles;
    else
        w->exStyle &= ~kAcceptFiles;
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size)
{
    DropReader reader(drop);
    // Has to come before the range check, which would reject this index.
    if (index == 0xFFFFFFFFu)
        return UINT(reader.m_names.size());
    if (index >= reader.m_names.size())
        return 0;
    const DropReader::Name& name = reader.m_names[index];
    if (!buffer)
        return UINT(name.length);
    // size - 1 below would wrap round for 0.
    if (size == 0)
        return 0;
    // A 5-byte name and a size of 4 give 3 bytes, a NUL and the answer 3.
    const std::size_t copied = std::min<std::size_t>(name.length, size - 1);
    std::memcpy(buffer, reader.m_bytes + name.offset, copied);
    buffer[copied] = 0;
    return UINT(copied);
}

BOOL DragQueryPoint(HDROP drop, POINT* point)
{
    DropReader reader(drop);
    if (!reader.m_header)
        return FALSE;
    if (point)
        *point = POINT{LONG(get32(reader.m_bytes + 4)), LONG(get32(reader.m_bytes + 8))};
    return get32(reader.m_bytes + 12) == 0 ? TRUE : FALSE;
}

void DragFinish(HDROP drop)
{
    GlobalFree(drop);
}

namespace plat {

HDROP makeDropFiles(const std::vector<std::string>& names, POINT point, bool nonClient)
{
    // The extra byte is the NUL that ends the list: "a.txt" and "b" need 20 + 1 + 6 + 2 = 29
    // bytes.
    std::size_t size = kDropFilesHeaderSize + 1;
    for (const std::string& name : names)
        size += name.size() + 1;
    // The zero fill supplies the NULs and leaves fWide 0; neither is written below.
    HDROP drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = static_cast<uint8_t*>(GlobalLock(drop));
    if (!p) {
        GlobalFree(drop);
        return 0;
    }
    put32(p, uint32_t(kDropFilesHeaderSize));
    put32(p + 4, uint32_t(point.x));
    put32(p + 8, uint32_t(point.y));
    put32(p + 12, nonClient ? 1 : 0);
    std::size_t at = kDropFilesHeaderSize;
    for (const std::string& name : names) {
        // A name holding a NUL would end early and shift every later one.
        const std::size_t length = std::min(name.size(), std::strlen(name.c_str()));
        std::memcpy(p + at, name.data(), length);
        at += name.size() + 1;
    }
    GlobalUnlock(drop);
    return drop;
}

bool acceptsFiles(HWND window)
{
    auto lock = win::lockTree();
    const win::Window* w = win::find(window);
    return w && (w->exStyle & kAcceptFiles);
}

bool dropFiles(HWND window, const std::vector<std::string>& names, POINT point)
{
    HWND target = window;
    {
        auto lock = win::lockTree();
        win::Window* w = win::find(window);
        if (!w)
            return false;
        // Taken before the climb, which changes w.
        const POINT from = win::clientScreenOrigin(*w);
        // Only WS_CHILD windows pass the drop upwards; a popup that does not accept files ends the
        // search.
        while (w && !(w->exStyle & kAcceptFiles))
            w = (w->style & WS_CHILD) && w->parent ? win::find(w->parent) : nullptr;
        if (!w)
            return false;
        // The point in the accepting window's client coordinates.
        const POINT to = win::clientScreenOrigin(*w);
        // With client origins at (110, 70) and (100, 50) on the screen, (5, 5) becomes (15, 25).
        point.x += from.x - to.x;
        point.y += from.y - to.y;
        // The handle is kept, not the pointer, because the tree lock ends here.
        target = w->hwnd;
    }
    HDROP drop = makeDropFiles(names, point, false);
    if (!drop)
        return false;
    // Ownership moves only when the post succeeds.
    if (!PostMessageA(target, WM_DROPFILES, WPARAM(drop), 0)) {
        GlobalFree(drop);
        return false;
    }
    return true;
}

void desktopFilesDropped(int32_t x, int32_t y, const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    // The backend reads its events with the window tree locked.
    EventLoop::current().post([x, y, files] {
        const POINT screen{x, y};
        const HWND window = WindowFromPoint(screen);
        POINT client = screen;
        if (!window || !ScreenToClient(window, &client))
            return;
        dropFiles(window, files, client);
    });
}

}  // namespace plat
