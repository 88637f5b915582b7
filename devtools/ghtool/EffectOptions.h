#pragma once
// Option reading shared by ghtool's effect-panel commands (preview-box,
// quick-preview, fx-panel): the walk over "--name VALUE" options, a number
// option in a range, "--param KEY=VALUE" and the parameters written into an
// effect as ghtool fx writes them.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GhTool.h"

namespace GH {
class Effect;
}

namespace ghtool {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// Words without a leading "--" go to positional; a name among flags reaches
// option with an empty value; every other "--name" takes the next word as
// its value. False (with error set) at a name without value or when option
// returns false.
bool walkOptions(const Args& args, const std::vector<std::string>& flags, std::vector<std::string>& positional,
                 const std::function<bool(const std::string& name, const std::string& value, std::string& error)>& option,
                 std::string& error);

// The value as a number from lo to hi into out; else the error names the option.
bool optionNumber(const std::string& name, const std::string& value, long long lo, long long hi, int& out,
                  std::string& error);

// KEY=VALUE (a key not empty) appended to out; else the error names the option.
bool addKeyValue(const std::string& name, const std::string& value, KeyValues& out, std::string& error);

// The effect's exported parameters with each KEY=VALUE set (setEffectParam),
// imported back; nothing is imported when one fails.
bool importEffectParams(GH::Effect& effect, const KeyValues& params, std::string& error);

}  // namespace ghtool
