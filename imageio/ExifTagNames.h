#pragma once
// The table that turns one EXIF directory entry into what the user sees: a
// display name and a value text. Names and texts are English and fixed; the
// one non-ASCII character (the en dash of the fluorescent light sources) is
// UTF-8 like every program text.

#include "GString.h"

class ExifTags;
struct ExifEntry;

// The name and value text of an entry whose bounds the reader has tested,
// its data read through the typed readers of tags. False when the entry
// makes no tag: a known tag with a type or count other than its own, or one
// of the tags that never make an entry (the directory pointers, the GPS
// directory, 319). Tags the table does not know are never refused.
bool describeExifEntry(const ExifTags& tags, const ExifEntry& entry, GString& name, GString& value);
