#pragma once
// Clipboard format numbers: the standard formats keep their fixed numbers,
// named formats get an id from the process's registry. Safe from any thread.

#include "PlatWinTypes.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;

// The id of a named format, from 0xC000 up: the first registration of a name
// gives a new id, every later one (the name compared without regard to ASCII
// case) the same id for the life of the process. An empty name, a name longer
// than 255 bytes or a full registry gives 0.
UINT RegisterClipboardFormatA(const char* name);
