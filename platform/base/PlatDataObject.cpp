/*
 * Releases a storage medium through whichever owner it names and leaves it empty.
 */
#include "PlatDataObject.h"

void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium)
        return;
    if (medium->pUnkForRelease)
        medium->pUnkForRelease->Release();
    else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal)
        GlobalFree(medium->hGlobal);
    // With the fields emptied, a second call on the same medium frees nothing.
    medium->tymed = TYMED_NULL;
    medium->hGlobal = 0;
    medium->pUnkForRelease = nullptr;
}
