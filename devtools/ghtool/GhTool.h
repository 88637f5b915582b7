#pragma once
// Shared pieces of ghtool's subcommands. Each source file of ghtool keeps one
// table of its subcommands and registers it with GHTOOL_COMMANDS. A
// subcommand gets its own arguments (without its name), prints plain text or
// writes a file, and returns the exit code; failures print one line to stderr.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GCanvas;
class GParamSet;
namespace GH {
class EffectSrv;
}  // namespace GH
class TPreviewBoxEx3;

namespace ghtool {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;  // the arguments, as --help shows them
    const char* summary;
    int (*run)(const Args& args);
};

// Adds a table of commands to the registry that main() dispatches from.
struct CommandTable {
    CommandTable(const Command* commands, std::size_t count);
};

// Prints "ghtool: <reason>" to stderr and returns 1.
int fail(const std::string& reason);
// Prints the usage line of the named command to stderr and returns 2.
int usage(const char* commandName);

// Strict number parsing: the whole text must be the number.
bool parseInt(const std::string& text, long long& value);
bool parseDouble(const std::string& text, double& value);
// The parts of text between the separators, empty ones included.
std::vector<std::string> splitText(const std::string& text, char sep);
// The steps of a "step; step; ..." script, blanks around them dropped, empty
// steps left out.
std::vector<std::string> scriptSteps(const std::string& script);
// Signed 32-bit integers separated by sep; false unless there are `count`
// of them (or any positive number when count is 0).
bool parseInt32List(const std::string& text, char sep, std::size_t count, std::vector<int32_t>& values);
// Sets KEY=VALUE in an effect's exported parameters as ghtool fx does: the
// key must be there, the value is read by the parameter's type.
bool setEffectParam(GParamSet& set, const std::string& key, const std::string& text, std::string& error);
// Paints a W × H 32-bit bitmap and writes its pixels as a binary PPM.
bool paintToPpm(const std::string& path, int width, int height, const std::function<void(GCanvas&)>& paint);
// The effect service over the built-in effects with DIR as the program folder
// (empty: ghtool's own folder), as ghtool fx makes it.
GH::EffectSrv* newEffectService(const std::string& data);
// "KEY TYPE VALUE" of every parameter of an effect's exported set, one a
// line, each line led by prefix, as fx-params prints them.
std::string effectParamLines(const GParamSet& params, const std::string& prefix);
// The "box zoom=..." line of preview-box (with its line break).
std::string previewBoxLine(TPreviewBoxEx3& box);

}  // namespace ghtool

#define GHTOOL_COMMANDS(table) \
    static const ghtool::CommandTable ghtoolCommandTable(table, sizeof(table) / sizeof((table)[0]))
