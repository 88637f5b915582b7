#include "GcEnv.h"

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
