#pragma once
// The bytes of a Selection as the plane its shape kernels draw into.

#include "Selection.h"
#include "SelectionShapes.h"

inline MaskSpan maskSpan(Selection& selection)
{
    return MaskSpan{selection.pixels(), selection.width(), selection.height(), selection.width()};
}
