#pragma once
// The picture operations of ghtool picop, by name and arguments, for the
// commands that run them.

#include <memory>

#include <string>

#include "Deformation.h"
#include "EffectDoubles.h"
#include "GGeometry.h"
#include "GhTool.h"
#include "MagicWand.h"
#include "PicOp.h"

namespace ghtool {

// What an operation keeps beside itself: the polygon it points to.
struct OpArgs {
    GPolygon polygon;
};

// Argument readers of the picture commands.
// A whole number from low to high.
bool inRange(const std::string& text, long long low, long long high, long long& value);
// A list index of the picture (0 the background).
bool layerIndex(const std::string& text, const GH::Picture& picture, int& index);
// KIND T1,T2,T3 with KIND rgb or hsb.
bool wandParams(const std::string& kind, const std::string& values, WandTolerance& params);
// Eight corner coordinates set on a copy of from.
bool corners(const std::string& text, const Deformation& from, Deformation& to);

// The operation of a (OP first) on the picture, or none for a bad argument.
std::unique_ptr<GH::PicOp> makeOp(GH::Picture& p, const Args& a, OpArgs& keep, doubles::InstalledServices& services);

}  // namespace ghtool
