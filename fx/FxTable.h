#pragma once
// The factory rows of the effect library, for EffectSrv.

#include <cstddef>

#include "EffectSrv.h"

namespace fx {

// The rows, one per landed effect class; count receives their number.
const GH::EffectClass* effectClasses(std::size_t& count);

}  // namespace fx
