#include "GcEnv.h"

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
