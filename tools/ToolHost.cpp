/*
 * Holds the single host pointer that the tools share.
 */
#include "ToolHost.h"

namespace {
ToolHost* g_host = nullptr;
}

ToolHost* setToolHost(ToolHost* host)
{
    ToolHost* previous = g_host;
    g_host = host;
    return previous;
}

ToolHost* toolHost() { return g_host; }
