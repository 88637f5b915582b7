#pragma once
// The negative: blue, green and red become 255 minus their value. Used in place by the frame renderer.

#include "FxCommon.h"

class FxNegative : public fx::NoParamsEffect<0, 1000, 49784, false, true> {
public:
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
};
