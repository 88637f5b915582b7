#include "Bridge.h"

// Nothing outside is loaded yet, so there is nothing that could refuse.
Bridge::Bridge(bool& ok)
{
    ok = true;
}
