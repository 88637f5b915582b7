// The common dialogs' error code, one per thread.

#include "CommDlgError.h"

namespace {

thread_local DWORD g_error = 0;

}  // namespace

DWORD CommDlgExtendedError()
{
    return g_error;
}

namespace plat {

void setCommDlgError(DWORD code)
{
    g_error = code;
}

}  // namespace plat
