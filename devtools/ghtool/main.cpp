#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GhTool.h"

namespace ghtool {
namespace {

// Every subcommand, in the order --help lists them.
const Command kCommands[] = {
    {"str-replace", "TEXT FROM TO", "print GString::replaceAll's result", cmdStrReplace},
    {"str-split", "TEXT SEP", "print each piece of GString::split as [piece]", cmdStrSplit},
    {"str-format-len", "N [--buf CAP]", "format N characters with vformat and print the length",
     cmdStrFormatLen},
};

void printHelp(std::FILE* out)
{
    std::fprintf(out, "usage: ghtool COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : kCommands)
        std::fprintf(out, "  %-18s %s\n      %s\n", c.name, c.usage, c.summary);
}

}  // namespace

int fail(const std::string& reason)
{
    std::fprintf(stderr, "ghtool: %s\n", reason.c_str());
    return 1;
}

int usage(const char* commandName)
{
    for (const Command& c : kCommands)
        if (std::strcmp(c.name, commandName) == 0)
            std::fprintf(stderr, "usage: ghtool %s %s\n", c.name, c.usage);
    return 2;
}

bool parseInt(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    return end && *end == 0;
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
    for (const ghtool::Command& c : ghtool::kCommands) {
        if (std::strcmp(c.name, argv[1]) == 0)
            return c.run(ghtool::Args(argv + 2, argv + argc));
    }
    return ghtool::fail(std::string("unknown command '") + argv[1] + "' (see ghtool --help)");
}
