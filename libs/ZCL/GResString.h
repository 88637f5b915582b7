#pragma once
// The German user texts of the program's string table, by id (49152 to
// 50451). The table is resources/strings.txt, compiled into the library.
// A stored "XXX" stands for an empty text: an entry that must exist but
// says nothing.

#include "GString.h"

// The text of the id, at most 1023 bytes. An id without text shows the box
// "LoadRStr(<id>) failed!" through the message sink and gives the empty text.
GString LoadRStr(int id);
// The same, but an id without text gives the empty text silently.
GString LoadRStrG(int id);
