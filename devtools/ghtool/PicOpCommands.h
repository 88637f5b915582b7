#pragma once
// The picture operations of ghtool picop, by name and arguments, for the
// commands that run them.

#include <memory>

#include "EffectDoubles.h"
#include "GGeometry.h"
#include "GhTool.h"
#include "PicOp.h"

namespace ghtool {

// What an operation keeps beside itself: the polygon it points to.
struct OpArgs {
    GPolygon polygon;
};

// The operation of a (OP first) on the picture, or none for a bad argument.
std::unique_ptr<GH::PicOp> makeOp(GH::Picture& p, const Args& a, OpArgs& keep, doubles::InstalledServices& services);

}  // namespace ghtool
