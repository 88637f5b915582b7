#pragma once
// Channel exchange: red and blue trade places.

#include "FxCommon.h"

class FxChannelR2B : public fx::NoParamsEffect<5, 1100, 49966, false, true> {
public:
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
};
