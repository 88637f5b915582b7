// ghtool subcommands over the file descriptions ("descript.ion").

#include <cstdio>
#include <memory>
#include <string>

#include "DescriptION.h"
#include "GString.h"
#include "GhTool.h"
#include "PlatFile.h"

namespace ghtool {
namespace {

// The reason of a failed call: the class's own, else what the command knows.
int failWith(const DescriptION& descriptions, const std::string& fallback)
{
    // The object keeps its reason after the failed call, so this must be given the same instance
    // that made the call. The fallback is used only when that reason is empty.
    const GString& reason = descriptions.errorText();
    return fail(reason.isEmpty() ? fallback : std::string(reason.c_str()));
}

int cmdDescrGet(const Args& args)
{
    if (args.size() != 1)
        return usage("descr-get");
    DescriptION descriptions;
    const GString text = descriptions.getDescription(args[0].c_str());
    // An empty text alone is not a failure; only the error text decides. Without an error an empty
    // description prints as a bare newline with exit code 0.
    if (!descriptions.errorText().isEmpty())
        return failWith(descriptions, "");
    // Written by length, so percent signs or zero bytes in the text come out unchanged.
    std::fwrite(text.data(), 1, static_cast<size_t>(text.length()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

int cmdDescrSet(const Args& args)
{
    // -1 stands for no limit, since 0 is a valid count that makes the very first written byte
    // fail.
    long long failAfter = -1;
    if (args.size() == 4 && args[2] == "--fail-after") {
        if (!parseInt(args[3], failAfter) || failAfter < 0)
            return fail("--fail-after takes a byte count of 0 or more");
    } else if (args.size() != 2) {
        return usage("descr-set");
    }
    DescriptION descriptions;
    bool ok = false;
    {
        // The write limit lives only as long as this block, so it covers setDescription and
        // nothing after it. Both descriptions and ok are declared outside, which keeps the result
        // and the error text readable once the limit is gone.
        std::unique_ptr<plat::ScopedWriteFailure> budget;
        if (failAfter >= 0)
            budget = std::make_unique<plat::ScopedWriteFailure>(failAfter);
        ok = descriptions.setDescription(args[0].c_str(), args[1].c_str());
    }
    return ok ? 0 : failWith(descriptions, "cannot set the description of " + args[0]);
}

int cmdDescrRemove(const Args& args)
{
    if (args.size() != 1)
        return usage("descr-remove");
    DescriptION descriptions;
    if (!descriptions.removeDescription(args[0].c_str()))
        return failWith(descriptions, "cannot remove the description of " + args[0]);
    return 0;
}

int cmdDescrMove(const Args& args)
{
    if (args.size() != 2)
        return usage("descr-move");
    // OLD and NEW are passed on as given, without a check here that either file exists; a refusal
    // has to come from the call itself.
    DescriptION descriptions;
    if (!descriptions.moveDescription(args[0].c_str(), args[1].c_str()))
        return failWith(descriptions, "cannot move the description of " + args[0]);
    return 0;
}

const Command kCommands[] = {
    {"descr-get", "PATH", "print the description of the file at PATH (from its folder's descript.ion)",
     cmdDescrGet},
    {"descr-set", "PATH TEXT [--fail-after N]",
     "set the description of the file at PATH; --fail-after N lets N bytes of file writes pass and fails "
     "every later one",
     cmdDescrSet},
    {"descr-remove", "PATH", "remove the description of the file at PATH", cmdDescrRemove},
    {"descr-move", "OLD NEW", "move the description of the file at OLD to the file at NEW", cmdDescrMove},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
