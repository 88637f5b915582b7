#pragma once
// Channel exchange: red and green trade places.

#include "FxCommon.h"

class FxChannelR2G : public fx::NoParamsEffect<4, 1100, 49967, false, true> {
public:
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
};
