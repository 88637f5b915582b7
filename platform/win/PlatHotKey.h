#pragma once
// Hot keys: a key with modifiers that becomes WM_HOTKEY (wParam the id,
// lParam the modifiers and the key) posted to its window instead of a key
// message, whatever window has the focus, also when the window is minimised
// or disabled by a modal loop. Our own declarations with the meanings the
// windowing interface defines; only what our code uses.

#include "PlatInput.h"

constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;

// FALSE when the combination is registered already (by any window) or the
// window (0: the calling thread) has that id already.
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(HWND hwnd, int id);
