// ghtool subcommands over the class library layer.

#include <cstdio>
#include <iostream>
#include <sstream>

#include "GhTool.h"
#include "VclStrings.h"

namespace ghtool {
namespace {

int cmdVclStrings(const Args& args)
{
    TStringList list;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--sorted") {
            list.SetSorted(true);
        } else if (args[i] == "--dup" && i + 1 < args.size()) {
            const std::string& d = args[++i];
            if (d == "ignore")
                list.SetDuplicates(dupIgnore);
            else if (d == "accept")
                list.SetDuplicates(dupAccept);
            else
                return fail("--dup takes ignore or accept, not " + d);
        } else {
            return usage("vcl-strings");
        }
    }
    std::ostringstream in;
    in << std::cin.rdbuf();
    list.SetText(AnsiString(in.str()));
    const AnsiString text = list.GetText();
    std::fwrite(text.c_str(), 1, std::size_t(text.Length()), stdout);
    return 0;
}

const Command kCommands[] = {
    {"vcl-strings", "[--sorted] [--dup ignore|accept]",
     "put the lines of stdin into a TStringList and write its Text (CR LF) to stdout", cmdVclStrings},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
