/*
 * Turns the library's format codes into system clipboard format numbers and into the FORMATETC
 * records built on them. Registered codes pass through one shared map, so a code has to be
 * registered before its lookup gives anything but 0. Negative codes skip the map and are searched
 * in a fixed table.
 */
#include "GClipboardFormat.h"

#include "GString.h"
#include "PlatClipboard.h"

namespace {

struct StandardFormat {
    GClipboardFormat code;
    UINT system;
};

const StandardFormat kStandardFormats[] = {
    {cfText, CF_TEXT},
    {cfBitmap, CF_BITMAP},
    {cfDib, CF_DIB},
};

}  // namespace

GClipboardFormatMap& clipboardFormatMap()
{
    static GClipboardFormatMap map;
    return map;
}

bool registerClipboardFormat(GClipboardFormat code, const GString& name)
{
    UINT id = RegisterClipboardFormatA(name.c_str());
    if (id == 0)
        return false;
    clipboardFormatMap()[code] = id;
    return true;
}

unsigned int clipboardFormatId(GClipboardFormat code)
{
    const GClipboardFormatMap& map = clipboardFormatMap();
    auto it = map.find(code);
    return it == map.end() ? 0 : it->second;
}

CLIPFORMAT systemClipboardFormat(GClipboardFormat code)
{
    // The mask keeps the id within the 16 bits of a CLIPFORMAT: 0xC123 stays 0xC123.
    if (code >= 0)
        return static_cast<CLIPFORMAT>(clipboardFormatId(code) & 0xFFFF);
    for (const StandardFormat& f : kStandardFormats)
        if (f.code == code)
            return static_cast<CLIPFORMAT>(f.system);
    return 0;
}

FORMATETC formatEtcFor(GClipboardFormat code)
{
    FORMATETC format;
    format.cfFormat = systemClipboardFormat(code);
    format.ptd = nullptr;
    format.dwAspect = DVASPECT_CONTENT;
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    return format;
}
