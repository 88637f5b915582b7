/*
 * Keeps the table of hooks as a function-local static, built on the first call, and wraps four of
 * its hooks so that an unset one gives a fallback instead of a call through null.
 */
#include "GcEnv.h"

#include "GIniFile.h"
#include "GString.h"
#include "VclGraphics.h"

GcEnv& gcEnv()
{
    static GcEnv env;
    return env;
}

TWinControl* gcHostWindow()
{
    const GcEnv& env = gcEnv();
    return env.hostWindow ? env.hostWindow() : nullptr;
}

int gcFormColor()
{
    const GcEnv& env = gcEnv();
    return env.formColor ? env.formColor() : int(clBtnFace);
}

GIniFile* gcOpenProgramIni()
{
    const GcEnv& env = gcEnv();
    return env.programIni ? env.programIni() : nullptr;
}

GString gcProgramTitle()
{
    const GcEnv& env = gcEnv();
    return env.programTitle ? env.programTitle() : GString();
}
