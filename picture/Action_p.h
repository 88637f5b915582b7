#pragma once
// Shared by the action sources.

#include <new>

#include "GException.h"

namespace GH {

// A step that runs out of memory answers false.
template <typename Step>
bool guarded(Step step)
{
    try {
        return step();
    } catch (const GExNoMemory&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

}  // namespace GH
