#pragma once
// Channel exchange: green and blue trade places.

#include "FxCommon.h"

class FxChannelG2B : public fx::NoParamsEffect<3, 1100, 49552, false, true> {
public:
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
};
