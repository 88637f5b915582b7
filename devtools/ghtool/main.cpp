/*
 * Starts ghtool: finds the subcommand named by the first argument and runs it with the rest.
 * CommandTable objects add their commands to one shared registry, which main searches and
 * printHelp lists, so they must be constructed before main looks a name up. The remaining
 * functions are helpers for the commands: error and usage output with their exit codes, and strict
 * parsing of numbers and lists.
 */
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "GhTool.h"

namespace ghtool {
namespace {

std::vector<Command>& registry()
{
    // A local static is built on first use, so a CommandTable constructed during static
    // initialisation in another source file finds it ready, whatever the order of those files.
    static std::vector<Command> commands;
    return commands;
}

// Returns null for an unknown name; with duplicates the one registered first wins. The pointer
// goes into the vector, so a later registration may invalidate it.
const Command* findCommand(const char* name)
{
    for (const Command& c : registry())
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

void printHelp(std::FILE* out)
{
    // Sorts a copy, which leaves the registry's order and pointers into it alone.
    std::vector<Command> sorted = registry();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    std::fprintf(out, "usage: ghtool COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : sorted)
        std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
}

}  // namespace

CommandTable::CommandTable(const Command* commands, std::size_t count)
{
    registry().insert(registry().end(), commands, commands + count);
}

int fail(const std::string& reason)
{
    std::fprintf(stderr, "ghtool: %s\n", reason.c_str());
    return 1;
}

// Returns 2 whether or not the name is found, so a command can return the result directly as its
// exit code.
int usage(const char* commandName)
{
    if (const Command* c = findCommand(commandName))
        std::fprintf(stderr, "usage: ghtool %s %s\n", c->name, c->usage);
    return 2;
}

bool parseInt(const std::string& text, long long& value)
{
    // Needed because strtoll on an empty text stops at its end, which the last test would accept
    // as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would spoil
    // the result.
    errno = 0;
    // Base 0 takes the base from the prefix: "0x10" is 16, "010" is 8, "10" is 10.
    value = std::strtoll(text.c_str(), &end, 0);
    return end && *end == 0 && errno == 0;
}

// Keeps empty parts: "a;;b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string> splitText(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Trims spaces and drops blank steps, so " a ; ;b" gives "a" and "b".
std::vector<std::string> scriptSteps(const std::string& script)
{
    std::vector<std::string> steps;
    for (const std::string& step : splitText(script, ';')) {
        const auto b = step.find_first_not_of(' ');
        const auto e = step.find_last_not_of(' ');
        if (b != std::string::npos)
            steps.push_back(step.substr(b, e - b + 1));
    }
    return steps;
}

// A count of 0 accepts any number of values. An empty part fails, and after a failure values holds
// what was read before it: "1,x" leaves 1.
bool parseInt32List(const std::string& text, char sep, std::size_t count, std::vector<int32_t>& values)
{
    values.clear();
    for (const std::string& part : splitText(text, sep)) {
        long long v = 0;
        if (!parseInt(part, v) || v < INT32_MIN || v > INT32_MAX)
            return false;
        values.push_back(int32_t(v));
    }
    return count == 0 || values.size() == count;
}

bool parseDouble(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == 0;
}

}  // namespace ghtool

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        ghtool::printHelp(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // Skips the program name and the command name, so a command sees its own arguments from index
    // 0.
    if (const ghtool::Command* c = ghtool::findCommand(argv[1]))
        return c->run(ghtool::Args(argv + 2, argv + argc));
    return ghtool::fail(std::string("unknown command '") + argv[1] + "' (see ghtool --help)");
}
