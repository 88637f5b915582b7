#pragma once
// The paint effect of the paint brush and the pen. It computes nothing: the
// layer recognises its id and paints the paint colour itself.

#include "FxCommon.h"

class FxPaint : public fx::NoParamsEffect<kFxPaintId, 0, 49714, false, false> {
public:
    bool apply(const ClipRect&, PixMapARGB32&, const PixMapARGB32&, const PixChannel*) override { return false; }
};
