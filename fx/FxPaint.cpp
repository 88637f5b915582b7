/*
 * Stops the build if kFxPaintId is ever changed from 36.
 */
#include "FxPaint.h"

static_assert(kFxPaintId == 36, "the layer's paint path and the factory agree on the paint effect's id");
