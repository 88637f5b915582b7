// The dialog manager.

#include "PlatDialog.h"

HWND GetDlgItem(HWND dialog, int id)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrA(c, GWLP_ID) == id)
            return c;
    return 0;
}

int GetDlgCtrlID(HWND hwnd)
{
    return int(GetWindowLongPtrA(hwnd, GWLP_ID));
}
