// Hot keys: registered key combinations that become WM_HOTKEY.

#include "PlatHotKey.h"

#include <algorithm>
#include <vector>

#include "PlatInput_p.h"

namespace plat::win {
namespace {

// Keeps one process-wide list of key combinations and posts WM_HOTKEY when a pressed key matches
// one. Key routing asks fireHotKey before it looks for a target window, so a match replaces the
// key-down message. The list is used under the tree lock, and desktopHotKeyLocked is told of each
// entry added or removed.
constexpr UINT kModifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT;

struct HotKey {
    HWND hwnd = 0;
    int id = 0;
    UINT modifiers = 0;
    UINT vk = 0;
    DWORD thread = 0;  // for hot keys without a window
};

std::vector<HotKey>& hotKeys()
{
    // Allocated once and not freed, so it outlasts static destruction.
    static auto* list = new std::vector<HotKey>;
    return *list;
}

}  // namespace

bool fireHotKey(UINT vk, UINT modifiers, bool post)
{
    HotKey found;
    {
        auto lock = lockTree();
        auto& list = hotKeys();
        auto it = std::find_if(list.begin(), list.end(), [&](const HotKey& k) {
            return k.vk == (vk & 0xFF) && k.modifiers == (modifiers & kModifierMask);
        });
        if (it == list.end())
            return false;
        // Copied, so that posting needs neither the lock nor the list. Without post the call only
        // tests for a match.
        found = *it;
    }
    if (post) {
        // Ctrl+A gives 0x00410002.
        const LPARAM l = LPARAM(found.modifiers | found.vk << 16);
        if (found.hwnd)
            PostMessageA(found.hwnd, WM_HOTKEY, WPARAM(found.id), l);
        else
            PostThreadMessageA(found.thread, WM_HOTKEY, WPARAM(found.id), l);
    }
    return true;
}

void forgetHotKeysLocked(HWND hwnd)
{
    auto& list = hotKeys();
    // The desktop is told first, while the entries still exist.
    for (const HotKey& k : list)
        if (k.hwnd == hwnd)
            desktopHotKeyLocked(k.vk, k.modifiers, false);
    list.erase(std::remove_if(list.begin(), list.end(), [&](const HotKey& k) { return k.hwnd == hwnd; }), list.end());
}

}  // namespace plat::win

using namespace plat::win;

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk)
{
    auto lock = lockTree();
    if (hwnd && !find(hwnd))
        return FALSE;
    if (!vk || vk > 0xFF)
        return FALSE;
    // Other bits are dropped here as in fireHotKey, so that both compare alike.
    modifiers &= kModifierMask;
    auto& list = hotKeys();
    for (const HotKey& k : list)
        if ((k.modifiers == modifiers && k.vk == vk) || (k.hwnd == hwnd && k.id == id))
            return FALSE;
    list.push_back(HotKey{hwnd, id, modifiers, vk, GetCurrentThreadId()});
    desktopHotKeyLocked(vk, modifiers, true);
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id)
{
    auto lock = lockTree();
    auto& list = hotKeys();
    auto it = std::find_if(list.begin(), list.end(), [&](const HotKey& k) { return k.hwnd == hwnd && k.id == id; });
    if (it == list.end())
        return FALSE;
    desktopHotKeyLocked(it->vk, it->modifiers, false);
    list.erase(it);
    return TRUE;
}
