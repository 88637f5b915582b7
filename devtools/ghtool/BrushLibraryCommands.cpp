// ghtool brush-library: the brush library of a program folder changed step
// by step (templates added, removed, looked up) and saved, with two
// listeners that print when they are told.

#include <cstdio>
#include <stdexcept>
#include <string>

#include "BrushSrv.h"
#include "GhTool.h"
#include "PlatFile.h"

namespace ghtool {
namespace {

// The number tells the two listeners apart in the output, which shows who was told and in what
// order.
struct PrintingListener {
    int number;
    void changed(BrushSrv*) { std::printf("listener %d\n", number); }
};

void list(const BrushSrv& library)
{
    std::printf("count=%d\n", library.brushes().count());
    int index = 0;
    for (const GH::Brush* b : library.brushes())
        std::printf("%d %s %d %d %d %d\n", index++, b->name().c_str(), b->size(), b->storedTipSize(), b->tipSize(),
                    b->isUserTemplate() ? 1 : 0);
}

// One step; false when it is not one.
bool runStep(BrushSrv& library, const GFileName& folder, const std::string& step)
{
    // Splits at the first blank only: "add 3 Soft Round" gives the verb add and the rest "3 Soft
    // Round", which is split again into index 3 and the name "Soft Round". Without a blank the
    // whole step is the verb.
    const auto space = step.find(' ');
    const std::string verb = step.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : step.substr(space + 1);
    long long index = 0;
    if (verb == "list" && rest.empty()) {
        list(library);
    } else if (verb == "add") {
        const auto gap = rest.find(' ');
        if (gap == std::string::npos || !parseInt(rest.substr(0, gap), index))
            return false;
        // An index out of range is reported but counts as a completed step, so the run goes on. A
        // missing name or an index that is no number makes the step a bad one and ends the run.
        if (index < 0 || index >= library.brushes().count()) {
            std::printf("add %lld: out of range vector\n", index);
            return true;
        }
        // The copy gets its name and user flag before it is added, so listeners told by add find
        // it complete.
        GH::Brush* copy = library.brushAt(int(index))->clone();
        copy->setName(rest.substr(gap + 1).c_str());
        copy->setUserTemplate(true);
        library.add(copy);
    } else if (verb == "remove" && !rest.empty()) {
        library.remove(rest.c_str());
    } else if (verb == "at" && parseInt(rest, index) && index >= INT32_MIN && index <= INT32_MAX) {
        // Unlike add, this step hands an index outside the library straight to brushAt and prints
        // the exception's text. The range test in the condition only makes sure that the
        // conversion to int keeps the value.
        try {
            std::printf("at %lld %s\n", index, library.brushAt(int(index))->name().c_str());
        } catch (const std::out_of_range& e) {
            std::printf("at %lld: out of range %s\n", index, e.what());
        }
    } else if (verb == "find" && !rest.empty()) {
        const GH::Brush* found = library.find(rest.c_str());
        if (found)
            std::printf("find %d\n", library.brushes().indexOf(found));
        else
            std::printf("find none\n");
    } else if (verb == "save" && rest.empty()) {
        // A failed save prints save=0 and the steps after it still run.
        std::printf("save=%d\n", library.save(folder) ? 1 : 0);
    } else {
        return false;
    }
    return true;
}

// brush-library DIR [--fail-after N] STEP...
int cmdBrushLibrary(const Args& args)
{
    if (args.empty())
        return usage("brush-library");
    const GFileName folder = args[0].c_str();
    std::size_t pos = 1;
    long long failAfter = -1;
    // Recognised only directly after DIR; further on, the word would be taken for a step and
    // rejected.
    if (pos + 1 < args.size() && args[pos] == "--fail-after") {
        if (!parseInt(args[pos + 1], failAfter) || failAfter < 0)
            return fail("--fail-after takes a byte count of 0 or more");
        pos += 2;
    }
    BrushSrv library;
    if (!library.load(folder))
        return fail(library.loadError().c_str());
    PrintingListener one{1}, two{2};
    library.addListener(new GFunctor1_void<PrintingListener, BrushSrv*>(&one, &PrintingListener::changed));
    library.addListener(new GFunctor1_void<PrintingListener, BrushSrv*>(&two, &PrintingListener::changed));
    // Set after loading, so the byte count covers only what the steps write.
    if (failAfter >= 0)
        plat::setWriteFailure(failAfter);
    int code = 0;
    // Each step is echoed before it runs, so the listener lines below it can be matched to it. The
    // first bad step ends the loop, but changes already saved stay on disk.
    for (; pos < args.size() && code == 0; ++pos) {
        std::printf("> %s\n", args[pos].c_str());
        if (!runStep(library, folder, args[pos]))
            code = fail("bad step: " + args[pos]);
    }
    // A bad step leaves the loop rather than the function, so the limit is lifted on that path
    // too.
    plat::setWriteFailure(-1);
    return code;
}

const Command kCommands[] = {
    {"brush-library", "DIR [--fail-after N] STEP...",
     "change and save the brush library below DIR step by step (list, add I NAME, remove NAME, at I, find NAME, "
     "save), two listeners printing when told; --fail-after N lets N bytes of file writes pass",
     cmdBrushLibrary},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
