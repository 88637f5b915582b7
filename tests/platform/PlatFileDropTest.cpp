/*
 * Checks file drops from choosing the window to reading the names back. In the first test
 * dropFiles hands a file list to a window that accepts it, pump dispatches the message, and
 * dropProc copies what it reads into g_drops for the test to compare. The other tests need no
 * window: they check the bytes that makeDropFiles writes, or build blocks by hand, many of them
 * malformed, and query them directly. Each block must be released with DragFinish after its last
 * query.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PlatEventLoop.h"
#include "PlatFileDrop.h"
#include "PlatMessageQueue.h"

namespace {

// Holds copies of all that was read, because the drop handle is already freed when the test looks
// at it.
struct Drop {
    HWND hwnd = 0;
    std::vector<std::string> names;
    std::vector<UINT> lengths;
    POINT point{};
    BOOL inClient = FALSE;
    std::string cut;  // the first name read into 4 bytes
    UINT cutCopied = 0;
};

// The window procedure cannot reach a test's locals, so results pass through this list. A test
// using it clears it first.
std::vector<Drop> g_drops;

LRESULT dropProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DROPFILES) {
        const HDROP drop = HDROP(wParam);
        Drop d;
        d.hwnd = hwnd;
        // The index 0xFFFFFFFF asks for the number of names instead of a name.
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char name[512];
            DragQueryFileA(drop, i, name, sizeof name);
            d.names.push_back(name);
            // A null buffer asks for the full length without the NUL, so the 600-character name
            // reports 600 although the buffer above holds only 511 of it.
            d.lengths.push_back(DragQueryFileA(drop, i, nullptr, 0));
        }
        // The filler shows up in the result if the terminating NUL is not written, and strnlen
        // keeps the read inside the array. For "/tmp/b picture.jpg" three characters and the NUL
        // fit, giving "/tm" and 3.
        char small[4] = {'?', '?', '?', '?'};
        d.cutCopied = DragQueryFileA(drop, 0, small, sizeof small);
        d.cut.assign(small, strnlen(small, sizeof small));
        d.inClient = DragQueryPoint(drop, &d.point);
        // Frees the block, so it has to follow the last query.
        DragFinish(drop);
        g_drops.push_back(d);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND makeWindow(DWORD style, HWND parent, int x, int y)
{
    // A class name can be registered only once, while windows are made repeatedly.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = dropProc;
        wc.lpszClassName = "DropWindow";
        RegisterClassExA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "DropWindow", "", style, x, y, 200, 150, parent, 0, 0, nullptr);
}

void pump()
{
    auto& loop = plat::EventLoop::current();
    while (loop.dispatchOne()) {
    }
}

HDROP blockOf(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

}  // namespace

TEST(PlatFileDrop, NamesArriveInDropOrderAndAreCutToTheBuffer)
{
    g_drops.clear();
    // Compared as a difference, since blocks from elsewhere may still be allocated.
    const std::size_t blocksBefore = plat::globalMemoryBlockCount();
    const HWND top = makeWindow(WS_OVERLAPPEDWINDOW, 0, 50, 40);
    const HWND child = makeWindow(WS_CHILD | WS_VISIBLE, top, 20, 30);
    ASSERT_NE(child, 0u);
    // The names cover a space, an order that is not alphabetical and a length beyond the 512-byte
    // buffer.
    const std::vector<std::string> names = {"/tmp/b picture.jpg", "/tmp/a.png", std::string(600, 'n')};

    EXPECT_FALSE(plat::dropFiles(top, names, POINT{5, 6})) << "the window does not accept files yet";
    DragAcceptFiles(top, TRUE);
    EXPECT_TRUE(plat::acceptsFiles(top));
    EXPECT_FALSE(plat::acceptsFiles(child));
    ASSERT_TRUE(plat::dropFiles(top, names, POINT{5, 6}));
    // The child does not accept files, so top receives the drop and the point is shifted by the
    // child's position: 1 + 20 = 21 and 2 + 30 = 32.
    ASSERT_TRUE(plat::dropFiles(child, {"/c"}, POINT{1, 2})) << "the parent that accepts takes it";
    pump();

    ASSERT_EQ(g_drops.size(), 2u);
    const Drop& d = g_drops[0];
    EXPECT_EQ(d.hwnd, top);
    ASSERT_EQ(d.names.size(), 3u);
    EXPECT_EQ(d.names[0], names[0]);
    EXPECT_EQ(d.names[1], names[1]);
    EXPECT_EQ(d.names[2], std::string(511, 'n')) << "cut to the 512-byte buffer";
    EXPECT_EQ(d.lengths, (std::vector<UINT>{18, 10, 600}));
    EXPECT_EQ(d.cut, "/tm");
    EXPECT_EQ(d.cutCopied, 3u);
    EXPECT_TRUE(d.inClient);
    EXPECT_EQ(d.point.x, 5);
    EXPECT_EQ(d.point.y, 6);
    EXPECT_EQ(g_drops[1].hwnd, top);
    EXPECT_EQ(g_drops[1].names, (std::vector<std::string>{"/c"}));
    EXPECT_EQ(g_drops[1].point.x, 21) << "in the parent's client coordinates";
    EXPECT_EQ(g_drops[1].point.y, 32);
    EXPECT_EQ(plat::globalMemoryBlockCount(), blocksBefore) << "DragFinish freed the blocks";

    DragAcceptFiles(top, FALSE);
    // With top no longer accepting, no window in the chain takes the drop, and the refused call
    // must leave no block behind.
    EXPECT_FALSE(plat::dropFiles(child, {"/c"}, POINT{1, 2}));
    EXPECT_EQ(plat::globalMemoryBlockCount(), blocksBefore);
    DestroyWindow(top);
}

TEST(PlatFileDrop, TheBlockHasTheFileListLayout)
{
    const HDROP drop = plat::makeDropFiles({"ab", "c"}, POINT{0, 0}, false);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(drop));
    ASSERT_NE(p, nullptr);
    // Five 4-byte little-endian fields come first: the offset of the names (20), x, y, the
    // non-client flag and the wide flag. Each name ends in a NUL and one more closes the list, so
    // the block has exactly 20 + 6 = 26 bytes.
    const std::vector<uint8_t> want = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       'a', 'b', 0, 'c', 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(p, p + GlobalSize(drop)), want);
    GlobalUnlock(drop);
    DragFinish(drop);
}

TEST(PlatFileDrop, BlocksThatAreNoFileListGiveNoNames)
{
    // A valid header with names at offset 20, point (7, 9), the non-client flag set at byte 12 and
    // the wide flag clear at byte 16.
    const std::vector<uint8_t> header = {20, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    // Takes the bytes by value, so changing one leaves the shared header as it was.
    auto with = [&](std::vector<uint8_t> bytes, std::size_t at, uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    auto plus = [](std::vector<uint8_t> bytes, const std::vector<uint8_t>& tail) {
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        UINT count;
    };
    // The offset cases patch the low bytes of the first field. Setting byte 1 to 1 gives 20 + 256
    // = 276, far outside the 23-byte block; 23 is exactly its end; 4 points into the header; 22
    // skips two zero bytes and finds "x". A name counts only when its own NUL is inside the block,
    // so "yz" without one is left out.
    const Case cases[] = {
        {"empty block", {}, 0},
        {"short header", std::vector<uint8_t>(header.begin(), header.begin() + 19), 0},
        {"header only", header, 0},
        {"two names", plus(header, {'x', 0, 'y', 'z', 0, 0}), 2},
        {"no final NUL", plus(header, {'x', 0, 'y', 'z', 0}), 2},
        {"last name without its NUL", plus(header, {'x', 0, 'y', 'z'}), 1},
        {"names before offset 20", with(plus(header, {'x', 0, 0}), 0, 4), 0},
        {"names past the end", with(plus(header, {'x', 0, 0}), 1, 1), 0},
        {"names at the very end", with(plus(header, {'x', 0, 0}), 0, 23), 0},
        {"wide names", with(plus(header, {'x', 0, 0, 0, 0, 0}), 16, 1), 0},
        {"names after a gap", with(plus(header, {0, 0, 'x', 0, 0}), 0, 22), 1},
    };
    for (const Case& c : cases) {
        const HDROP drop = c.bytes.empty() ? GlobalAlloc(GMEM_MOVEABLE, 0) : blockOf(c.bytes);
        EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), c.count) << c.what;
        char name[8] = {};
        // Valid indexes run from 0 to count - 1, so count itself is the first that must fail.
        EXPECT_EQ(DragQueryFileA(drop, c.count, name, sizeof name), 0u) << c.what << ": past the last name";
        // A real buffer of size 0 gives 0, unlike a null buffer, which asks for the length.
        EXPECT_EQ(DragQueryFileA(drop, 0, name, 0), 0u) << c.what << ": no room";
        DragFinish(drop);
    }
    POINT point{};
    const HDROP drop = blockOf(header);
    // FALSE reports only where the drop happened; the point is filled in all the same.
    EXPECT_FALSE(DragQueryPoint(drop, &point)) << "dropped on the non-client area";
    EXPECT_EQ(point.x, 7);
    EXPECT_EQ(point.y, 9);
    DragFinish(drop);
    // The stale handle must be recognised as freed and give no names.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u) << "a freed block";
    EXPECT_FALSE(DragQueryPoint(0, &point));
}
