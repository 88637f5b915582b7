#pragma once
// The red-eye brush's effect: a selected pixel whose red exceeds both green
// and blue gets the larger of the two as its red. Only the target's red
// byte is written (the source's red where nothing changes).

#include "FxCommon.h"

class FxRedEyesRemoval : public fx::NoParamsEffect<38, 1000, 49968, true, false> {
public:
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
};
