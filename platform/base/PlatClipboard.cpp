/*
 * Keeps two process-wide tables, each behind its own mutex: the ids of named formats, and the
 * clipboard's entries with the handles it owns. OpenClipboard asks an installed share whether
 * another program's data has taken over, and CloseClipboard hands it copies of what was changed;
 * both calls happen outside the lock. An entry may carry handle 0 until GetClipboardData fetches
 * or converts its data and stores the result for later requests. Functions ending in Locked, like
 * the small helpers that take a Clipboard, expect the caller to hold the clipboard's mutex.
 */
#include "PlatClipboard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr UINT kFirstRegisteredId = 0xC000;
constexpr UINT kLastRegisteredId = 0xFFFF;
constexpr std::size_t kMaxNameLength = 255;

std::string asciiLower(const char* text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Nothing is ever removed, so the number of names gives the next id and names stays in step with
// ids: the third name gets 0xC002 and sits at names[2].
struct Registry {
    std::mutex mutex;
    std::map<std::string, UINT> ids;  // keyed by the lower-cased name
    std::vector<std::string> names;   // as first given, by id - kFirstRegisteredId
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

UINT RegisterClipboardFormatA(const char* name)
{
    if (!name || !*name || std::strlen(name) > kMaxNameLength)
        return 0;
    std::string key = asciiLower(name);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.ids.find(key);
    if (it != r.ids.end())
        return it->second;
    // The range holds 0x4000 ids; once that many names exist the next id would pass 0xFFFF, so new
    // names are refused while known ones are still found above.
    if (r.ids.size() > kLastRegisteredId - kFirstRegisteredId)
        return 0;
    UINT id = kFirstRegisteredId + static_cast<UINT>(r.ids.size());
    r.ids.emplace(key, id);
    r.names.push_back(name);
    return id;
}

int GetClipboardFormatNameA(UINT format, char* buffer, int size)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The lower bound is tested before the subtraction, which is unsigned and would wrap for a
    // smaller format.
    if (!buffer || size <= 0 || format < kFirstRegisteredId || format - kFirstRegisteredId >= r.names.size())
        return 0;
    const std::string& name = r.names[format - kFirstRegisteredId];
    // One byte is kept for the NUL: with size 4, "Sample" is stored as "Sam" and 3 is returned;
    // with size 1 only the NUL is written and the result is 0.
    const std::size_t copied = std::min<std::size_t>(name.size(), std::size_t(size - 1));
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = 0;
    return int(copied);
}

UINT plat::findClipboardFormat(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return 0;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.ids.find(asciiLower(name.c_str()));
    return it == r.ids.end() ? 0 : it->second;
}

// --- The clipboard -------------------------------------------------------------

namespace {

// An entry is in one of three states: set by the process, made from the other bitmap format, or
// foreign. SetClipboardData clears both flags, while a fetched foreign entry keeps its flag and is
// recognised as fetched by its nonzero data.
struct Entry {
    UINT format;
    HANDLE data;           // 0 until a made or another program's format is asked for
    bool made;             // offered from the other bitmap format
    bool foreign = false;  // another program's, fetched on the first request
};

struct Clipboard {
    std::mutex mutex;
    bool open = false;
    // A caller may open with window 0, so open, not this field, tells whether the clipboard is
    // open.
    HWND opener = 0;
    // A count, not a flag, so overlapping ScopedClipboardHold objects block opening until the last
    // one is gone.
    int holds = 0;
    HWND owner = 0;
    std::vector<Entry> entries;  // in the order set, made formats last
    plat::ClipboardBitmapLayer bitmaps;
    bool exitHandlerSet = false;
    bool exitHandlerAfterBitmap = false;
    plat::ClipboardShare* share = nullptr;
    bool changed = false;  // emptied or set since it was opened
    // The entries are another program's data of this identity (0: none).
    uint64_t foreignIdentity = 0;
};

Clipboard& clipboard()
{
    static Clipboard* c = new Clipboard;  // emptied by the exit handler, never destroyed
    return *c;
}

void freeData(Clipboard& c, UINT format, HANDLE data)
{
    // Entries whose data was not yet fetched or made have nothing to free.
    if (!data)
        return;
    if (format == CF_BITMAP) {
        if (c.bitmaps.deleteBitmap)
            c.bitmaps.deleteBitmap(data);
    } else {
        GlobalFree(data);
    }
}

void emptyLocked(Clipboard& c)
{
    for (const Entry& e : c.entries)
        freeData(c, e.format, e.data);
    c.entries.clear();
}

// May be registered twice and so run twice; the second run frees only what was added after the
// first.
void emptyAtExit()
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    emptyLocked(c);
}

// Exit handlers run in the reverse order of their registration and of the
// construction of static objects, so a handler registered once the data's
// allocator exists runs before that allocator is torn down: once for the
// global memory blocks, once more when the first bitmap comes in.
void registerExitHandler(Clipboard& c, UINT format)
{
    // The flag records success only, so a failed registration is tried again with the next data.
    if (!c.exitHandlerSet)
        c.exitHandlerSet = std::atexit(emptyAtExit) == 0;
    if (format == CF_BITMAP && !c.exitHandlerAfterBitmap)
        c.exitHandlerAfterBitmap = std::atexit(emptyAtExit) == 0;
}

// The pointer is good only until entries is changed, since adding or erasing may move the
// elements.
Entry* findEntry(Clipboard& c, UINT format)
{
    for (Entry& e : c.entries)
        if (e.format == format)
            return &e;
    return nullptr;
}

bool canMake(const Clipboard& c, UINT format)
{
    return (format == CF_DIB && c.bitmaps.packBitmap) || (format == CF_BITMAP && c.bitmaps.bitmapFromPacked);
}

// The made formats follow what was set: CF_DIB for a CF_BITMAP, and back.
void offerMadeLocked(Clipboard& c)
{
    // Earlier made entries go first, with their handles, so a conversion of replaced data is not
    // handed out. What remains decides the new offer: with only CF_BITMAP set, a CF_DIB entry with
    // handle 0 is added; with both set, none is.
    c.entries.erase(std::remove_if(c.entries.begin(), c.entries.end(),
                                   [&](const Entry& e) {
                                       if (!e.made)
                                           return false;
                                       freeData(c, e.format, e.data);
                                       return true;
                                   }),
                    c.entries.end());
    const bool bitmap = findEntry(c, CF_BITMAP) != nullptr;
    const bool dib = findEntry(c, CF_DIB) != nullptr;
    if (bitmap && !dib && canMake(c, CF_DIB))
        c.entries.push_back(Entry{CF_DIB, 0, true});
    if (dib && !bitmap && canMake(c, CF_BITMAP))
        c.entries.push_back(Entry{CF_BITMAP, 0, true});
}

// Another program's data, fetched into a global block the first time it
// is asked for.
void fetchLocked(Clipboard& c, Entry& e)
{
    if (!e.foreign || e.data || !c.share)
        return;
    std::vector<uint8_t> bytes;
    // A failed or empty fetch leaves the handle 0, so the next request asks the share again.
    if (!c.share->fetch(e.format, bytes) || bytes.empty())
        return;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return;
    }
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    e.data = block;
    registerExitHandler(c, e.format);
}

// Returns a new handle without storing it; GetClipboardData puts it in the entry. Each direction
// needs the source entry, and a failure gives 0.
HANDLE makeLocked(Clipboard& c, Entry& made)
{
    if (made.format == CF_DIB) {
        const Entry* bitmap = findEntry(c, CF_BITMAP);
        std::vector<uint8_t> packed;
        if (!bitmap || !c.bitmaps.packBitmap(bitmap->data, packed))
            return 0;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, packed.size());
        void* p = GlobalLock(block);
        if (!p) {
            GlobalFree(block);
            return 0;
        }
        std::memcpy(p, packed.data(), packed.size());
        GlobalUnlock(block);
        return block;
    }
    Entry* dib = findEntry(c, CF_DIB);
    if (!dib)
        return 0;
    // The source may itself be foreign and not yet here: when another program offers CF_DIB and
    // CF_BITMAP is asked for, the DIB is fetched now and then converted.
    fetchLocked(c, *dib);
    const void* p = GlobalLock(dib->data);
    HANDLE bitmap = p ? c.bitmaps.bitmapFromPacked(p, GlobalSize(dib->data)) : 0;
    GlobalUnlock(dib->data);
    return bitmap;
}

}  // namespace

BOOL OpenClipboard(HWND window)
{
    Clipboard& c = clipboard();
    plat::ClipboardShare* share = nullptr;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.holds > 0 || (c.open && c.opener != window))
            return FALSE;
        // Opening again with the same window changes nothing: the share is not asked and changed
        // keeps its value, so earlier changes are still published at the close.
        if (c.open)
            return TRUE;
        share = c.share;
    }
    // Asked before the lock is taken: the other program may take a while.
    std::vector<UINT> foreign;
    uint64_t identity = 0;
    const bool isForeign = share && share->foreignFormats(foreign, identity);
    std::lock_guard<std::mutex> lock(c.mutex);
    // The lock was released while the share answered, so another thread may have opened or held
    // the clipboard meanwhile; the test has to be made again.
    if (c.holds > 0 || (c.open && c.opener != window))
        return FALSE;
    c.open = true;
    c.opener = window;
    c.changed = false;
    // The same data as at the last opening keeps what was fetched of it.
    if (isForeign && c.share == share && !(identity && identity == c.foreignIdentity)) {
        // Reached when the identity is new or 0. Two openings that both report identity 7, with no
        // change by the process between them, skip this block the second time and keep the fetched
        // handles.
        c.foreignIdentity = identity;
        // What the process held has been replaced by another program's data.
        emptyLocked(c);
        c.owner = 0;
        // Format 0 and repeats are dropped; the others are listed without data, so opening does
        // not wait for content nobody asks for.
        for (UINT format : foreign)
            if (format && !findEntry(c, format))
                c.entries.push_back(Entry{format, 0, false, true});
        // A foreign CF_DIB gets its CF_BITMAP counterpart here, and the other way round, as far as
        // the bitmap layer can convert.
        offerMadeLocked(c);
    }
    return TRUE;
}

BOOL CloseClipboard()
{
    Clipboard& c = clipboard();
    std::vector<plat::ClipboardItem> items;
    plat::ClipboardShare* share = nullptr;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (!c.open)
            return FALSE;
        c.open = false;
        c.opener = 0;
        // Closing after mere reading publishes nothing, so the process does not take the shared
        // clipboard over from another program.
        if (!c.changed || !c.share)
            return TRUE;
        c.changed = false;
        share = c.share;
        // A CF_DIB that was really set wins over one packed from the bitmap, so CF_DIB is not
        // published twice.
        const bool hasDib = findEntry(c, CF_DIB) && !findEntry(c, CF_DIB)->made;
        for (const Entry& e : c.entries) {
            // Made entries are left out because their source is published. With only CF_BITMAP
            // set, the made CF_DIB is skipped and the bitmap goes out below as the single CF_DIB
            // item.
            if (e.made || !e.data)
                continue;
            plat::ClipboardItem item;
            item.format = e.format;
            if (e.format == CF_BITMAP) {
                if (hasDib || !c.bitmaps.packBitmap || !c.bitmaps.packBitmap(e.data, item.bytes))
                    continue;
                item.format = CF_DIB;
            } else {
                const void* p = GlobalLock(e.data);
                if (!p)
                    continue;
                const auto* b = static_cast<const uint8_t*>(p);
                item.bytes.assign(b, b + GlobalSize(e.data));
                GlobalUnlock(e.data);
            }
            items.push_back(std::move(item));
        }
    }
    // The items hold copies of the bytes, so another thread may empty the clipboard during this
    // call without disturbing them.
    share->publish(std::move(items));
    return TRUE;
}

BOOL EmptyClipboard()
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.open)
        return FALSE;
    emptyLocked(c);
    c.owner = c.opener;
    // Marks even a bare emptying as a change, so the close publishes an empty list.
    c.changed = true;
    // Forgetting the identity makes the next opening list another program's data afresh, even if
    // it is the same data as before.
    c.foreignIdentity = 0;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.open || !data || format == 0)
        return 0;
    registerExitHandler(c, format);
    c.changed = true;
    c.foreignIdentity = 0;
    if (Entry* e = findEntry(c, format)) {
        // Setting the handle the entry already holds must not free it, as it stays in use.
        if (e->data != data)
            freeData(c, format, e->data);
        e->data = data;
        // Without clearing this flag, offerMadeLocked would take the caller's data for a
        // conversion and free it.
        e->made = false;
        e->foreign = false;
    } else {
        c.entries.push_back(Entry{format, data, false});
    }
    // A made entry of the format was replaced by the set one above; the
    // other bitmap format now comes from this data.
    std::stable_partition(c.entries.begin(), c.entries.end(), [](const Entry& e) { return !e.made; });
    // The counterpart is rebuilt after each change of a bitmap format: a CF_DIB made from the old
    // bitmap is freed, and a new one waits to be made from this data.
    if (format == CF_BITMAP || format == CF_DIB)
        offerMadeLocked(c);
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.open)
        return 0;
    Entry* e = findEntry(c, format);
    if (!e)
        return 0;
    fetchLocked(c, *e);
    // The conversion runs once and its handle is kept; after a failure the handle stays 0 and the
    // next request tries again.
    if (e->made && !e->data) {
        e->data = makeLocked(c, *e);
        if (e->data)
            registerExitHandler(c, e->format);
    }
    return e->data;
}

// Needs no open clipboard, and counts formats whose data has not been fetched or made yet.
BOOL IsClipboardFormatAvailable(UINT format)
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    return findEntry(c, format) ? TRUE : FALSE;
}

UINT EnumClipboardFormats(UINT format)
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.open)
        return 0;
    if (format == 0)
        return c.entries.empty() ? 0 : c.entries.front().format;
    // The bound stops before the last entry, so the last format, an unknown one and an empty list
    // all give 0.
    for (size_t i = 0; i + 1 < c.entries.size(); ++i)
        if (c.entries[i].format == format)
            return c.entries[i + 1].format;
    return 0;
}

int CountClipboardFormats()
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    return int(c.entries.size());
}

HWND GetClipboardOwner()
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.owner;
}

namespace plat {

// Only the pointer changes; the entries stay as they are, and the new share is first consulted at
// a later open or close.
void setClipboardShare(ClipboardShare* share)
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.share = share;
}

void setClipboardBitmapLayer(const ClipboardBitmapLayer& layer)
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.bitmaps = layer;
    // Data set before the layer arrived gets its counterpart now, and counterparts made by an
    // earlier layer are rebuilt.
    offerMadeLocked(c);
}

ScopedClipboardHold::ScopedClipboardHold()
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Only OpenClipboard looks at the count, so an opening already in place can still be used and
    // closed.
    ++c.holds;
}

ScopedClipboardHold::~ScopedClipboardHold()
{
    Clipboard& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    --c.holds;
}

}  // namespace plat
