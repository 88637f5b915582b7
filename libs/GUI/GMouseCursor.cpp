#include "GMouseCursor.h"

#include "GModule.h"
#include "PlatCursor.h"

namespace {

GMap<GMouseCursorIcon, GString>& registry()
{
    static GMap<GMouseCursorIcon, GString> map;
    return map;
}

// Index -code for 0 to -14.
const LPCSTR kStandardCursors[] = {
    IDC_ARROW,  IDC_APPSTARTING, IDC_ARROW,  IDC_CROSS,   IDC_HAND,   IDC_HELP,    IDC_IBEAM, IDC_NO,
    IDC_SIZEALL, IDC_SIZENESW,   IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW, IDC_WAIT,
};

HCURSOR loadCursorOf(GMouseCursorIcon code)
{
    if (code <= 0) {
        const int index = -code;
        if (index >= int(sizeof kStandardCursors / sizeof kStandardCursors[0]))
            return 0;
        return LoadCursorA(0, kStandardCursors[index]);
    }
    const auto it = registry().find(code);
    if (it == registry().end())
        return 0;
    return LoadCursorA(HINSTANCE(getAppInstance()), it->second.c_str());
}

}  // namespace

const GMap<GMouseCursorIcon, GString>& mouseCursorRegistry()
{
    return registry();
}

bool registerMouseCursor(GMouseCursorIcon code, const GString& resourceName)
{
    if (code < 0 || registry().contains(code))
        return false;
    registry().emplace(code, resourceName);
    return true;
}

bool setMouseCursor(GMouseCursorIcon code)
{
    const HCURSOR cursor = loadCursorOf(code);
    if (!cursor)
        return false;
    // The answer does not depend on whether a cursor was shown before: the
    // first cursor of a run is a success too.
    SetCursor(cursor);
    return GetCursor() == cursor;
}
