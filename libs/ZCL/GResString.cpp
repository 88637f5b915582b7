/*
 * Looks up a text by its id in a string table, with one entry that shows a message box for a
 * missing id and one that stays silent.
 */
#include "GResString.h"

#include <algorithm>
#include <string>

#include "GResString_p.h"
#include "PlatMessage.h"

GString loadResString(const GStringTableEntry* table, std::size_t count, int id, bool reportMissing)
{
    const GStringTableEntry* end = table + count;
    // The binary search needs the table sorted by ascending id.
    const GStringTableEntry* entry = std::lower_bound(
        table, end, id, [](const GStringTableEntry& e, int wanted) { return e.id < wanted; });
    GString text;
    // An entry of length 0 counts as missing and is reported, whereas "XXX" gives an empty text
    // without a message.
    if (entry != end && entry->id == id && entry->length > 0) {
        text.assign(entry->text, std::min(entry->length, kMaxResStringLength));
        if (text == "XXX")
            text.clear();
    } else if (reportMissing) {
        // The box of a failed load has no caption of its own: the system's
        // default one.
        plat::showMessage("LoadRStr(" + std::to_string(id) + ") failed!", "Fehler", plat::MessageIcon::Stop);
    }
    return text;
}

GString LoadRStr(int id)
{
    return loadResString(kGStringTable, kGStringTableSize, id, true);
}

GString LoadRStrG(int id)
{
    return loadResString(kGStringTable, kGStringTableSize, id, false);
}
