// ghtool subcommands over the string table.

#include <cstdint>
#include <cstdio>

#include "GResString.h"
#include "GhTool.h"
#include "PlatMessage.h"

namespace ghtool {
namespace {

int cmdRStr(const Args& args)
{
    long long id = 0;
    if (args.size() != 1)
        return usage("rstr");
    // parseInt fills a long long, so the range is checked before the cast to int could change the
    // number.
    if (!parseInt(args[0], id) || id < INT32_MIN || id > INT32_MAX)
        return fail("ID must be an integer");
    // Has to exist before LoadRStr, which reports an unknown id by a message; that message's text
    // becomes the error.
    plat::ScopedMessageRecorder recorder;
    GString text = LoadRStr(static_cast<int>(id));
    if (!recorder.messages().empty())
        return fail(recorder.messages().front().text);
    // Written by length, so a zero inside the text doesn't cut it short.
    std::fwrite(text.data(), 1, static_cast<size_t>(text.length()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

const Command kCommands[] = {
    {"rstr", "ID", "print the string-table text of ID (an empty line for XXX); exit 1 for an unknown id", cmdRStr},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
