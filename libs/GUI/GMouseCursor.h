#pragma once
// Mouse cursors by a small signed code: -14 to 0 are the platform's standard
// cursors, positive codes name cursor resources of the program registered
// once by name. One registry for the whole program, GUI thread only.

#include <cstdint>

#include "GContainers.h"
#include "GString.h"

using GMouseCursorIcon = int8_t;

// The code's resource names, ordered by code. Entries are never replaced
// or removed.
const GMap<GMouseCursorIcon, GString>& mouseCursorRegistry();

// False for a negative code and for a code registered before (the first
// name stays); otherwise stores the name.
bool registerMouseCursor(GMouseCursorIcon code, const GString& resourceName);

// Shows the cursor of the code: a standard one for 0 and -1 to -14, the
// registered resource (in the module of getAppInstance) for a positive one.
// True when a cursor was loaded and made the current one; false, with the
// cursor unchanged, for a code below -14, an unregistered code or a resource
// that is not there.
bool setMouseCursor(GMouseCursorIcon code);
