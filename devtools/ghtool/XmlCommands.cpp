// ghtool subcommands over PathAccessXmlDoc.

#include <cstdio>

#include "GString.h"
#include "GhTool.h"
#include "PathAccessXmlDoc.h"

namespace ghtool {
namespace {

// Takes exactly two arguments, the file and the path. Returns 0 after printing the value, 1
// through fail when the path does not resolve, and 2 for wrong usage or a document that throws on
// loading.
int cmdXmlGet(const Args& args)
{
    if (args.size() != 2)
        return usage("xml-get");
    try {
        // The headless message sink puts the load error on stderr.
        PathAccessXmlDoc doc{GString(args[0].c_str())};
        GString value;
        if (!doc.getValue(args[1].c_str(), value, ""))
            return fail("'" + args[1] + "' does not resolve");
        // Written by length, so the output does not stop at a zero byte inside the value.
        std::fwrite(value.data(), 1, static_cast<size_t>(value.length()), stdout);
        std::fputc('\n', stdout);
        return 0;
    } catch (const ExPathAccessXmlDoc&) {
        return 2;
    }
}

const Command kCommands[] = {
    {"xml-get", "FILE PATH",
     "print the value of PATH (a:b:c or a:b.attr) in the XML file; exit 1 when it does not resolve, 2 when "
     "the file does not load",
     cmdXmlGet},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
