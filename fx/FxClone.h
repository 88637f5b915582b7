#pragma once
// The clone source of the clone brush: each pixel takes the pixel of the
// source layer displaced by (offsetX, offsetY), alpha included. The clone
// tool writes the three fields before every stroke.

#include "FxCommon.h"

namespace GH {
class Layer;
}

class FxClone : public fx::NoParamsEffect<34, 0, 49639, true, false> {
public:
    FxClone() = default;

    // False, writing nothing, without a source layer.
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;

    GH::Layer* sourceLayer = nullptr;  // lent
    int offsetX = 0;
    int offsetY = 0;
};
