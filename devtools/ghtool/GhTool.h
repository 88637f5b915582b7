#pragma once
// Shared pieces of ghtool's subcommands. Each subcommand gets its own
// arguments (without the subcommand name), prints plain text or writes a file,
// and returns the exit code; failures print one line to stderr.

#include <string>
#include <vector>

namespace ghtool {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;  // the arguments, as --help shows them
    const char* summary;
    int (*run)(const Args& args);
};

// Prints "ghtool: <reason>" to stderr and returns 1.
int fail(const std::string& reason);
// Prints the usage line of the named command to stderr and returns 2.
int usage(const char* commandName);

// Strict number parsing: the whole text must be the number.
bool parseInt(const std::string& text, long long& value);
bool parseDouble(const std::string& text, double& value);

// The subcommands, one function per command, grouped by source file.
int cmdStrReplace(const Args& args);
int cmdStrSplit(const Args& args);
int cmdStrFormatLen(const Args& args);

}  // namespace ghtool
