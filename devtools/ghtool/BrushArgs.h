#pragma once
// The brush argument of ghtool's brush commands:
//   --template I [--data DIR]  a copy of template I of DIR's library
//                              (default ghtool's folder), or
//   --tip TIP.pgm              a square PGM as the stored tip, the record
//                              pressure 100, step 10, size the side, dots 1,
//                              orbitNum 1, all else 0,
// then FIELD=VALUE for any record field by its name, set in the record before
// the brush is made.

#include <cstddef>
#include <memory>
#include <string>

#include "BrushModel.h"
#include "GhTool.h"

namespace ghtool {

// Reads the brush argument from args at pos and moves pos past it (past the
// FIELD=VALUE words too). Null with a reason in error when it is wrong.
// make builds the brush from the record, the tip and the name (default: a
// plain GH::Brush), so that a command can watch its dabs.
using BrushMaker = GH::Brush* (*)(const GH::BrushParams&, const uint8_t*, const GString&);
std::unique_ptr<GH::Brush> parseBrushArg(const Args& args, std::size_t& pos, std::string& error,
                                         BrushMaker make = nullptr);

// "FIELD=VALUE" for a record field: its index and value.
bool parseFieldValue(const std::string& text, int& index, int& value);

}  // namespace ghtool
