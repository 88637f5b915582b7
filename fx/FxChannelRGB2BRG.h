#pragma once
// Channel exchange: red takes green, green takes blue, blue takes red.

#include "FxCommon.h"

class FxChannelRGB2BRG : public fx::NoParamsEffect<2, 1100, 49954, false, true> {
public:
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
};
