#pragma once
// Channel exchange: red takes blue, green takes red, blue takes green.

#include "FxCommon.h"

class FxChannelRGB2GBR : public fx::NoParamsEffect<1, 1100, 49955, false, true> {
public:
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
};
