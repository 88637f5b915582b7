#pragma once
// The HTML help control in the desktop's own terms: the registered class id
// it is found by, its file name in the system folder, its entry "HtmlHelpA"
// and the four command numbers the program sends. Our own declarations of
// only what is used; handles are the 32-bit window handles of this platform.

#include <cstdint>

#include "PlatWinTypes.h"

namespace plat {

using HtmlHelpData = uintptr_t;

// Answers the help window's handle for command 0, null when nothing was shown.
// Initialise takes the address of a DWORD that receives the cookie;
// uninitialise takes the cookie itself.
using HtmlHelpEntry = HWND (*)(HWND caller, const char* file, uint32_t command, HtmlHelpData data);

// Below HKEY_CLASSES_ROOT; the default value names the control's library.
constexpr const char* kHtmlHelpServerKey = "CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32";
constexpr const char* kHtmlHelpLibrary = "hhctrl.ocx";
constexpr const char* kHtmlHelpEntry = "HtmlHelpA";

constexpr uint32_t HH_DISPLAY_TOPIC = 0;
constexpr uint32_t HH_CLOSE_ALL = 18;
constexpr uint32_t HH_INITIALIZE = 28;
constexpr uint32_t HH_UNINITIALIZE = 29;

}  // namespace plat
