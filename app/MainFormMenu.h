#pragma once
// What the main window's form resource tells about its menu items.

#include "GString.h"
#include "VclSysUtils.h"

// The handler the form binds to the named item's click; null for none.
const char* mainMenuHandlerName(const AnsiString& itemName);
// Whether the shell may be handed the address: http:// and https:// links
// only (the case of the scheme ignored).
bool isWebAddress(const GString& address);
