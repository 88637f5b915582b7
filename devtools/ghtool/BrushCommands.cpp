// ghtool subcommands over the brush library: load the library of a program
// folder and list its templates.

#include <cstdio>

#include "BrushSrv.h"
#include "GModule.h"
#include "GhTool.h"

namespace ghtool {
namespace {

// brushes [--data DIR]: count=N, then INDEX NAME SIZE TIPSIDE a template.
// Names may hold blanks: SIZE and TIPSIDE are the line's last two fields.
int cmdBrushes(const Args& args)
{
    GFileName folder = getModuleFileName().getPath();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size())
            folder = args[++i].c_str();
        else
            return usage("brushes");
    }
    BrushSrv library;
    if (!library.load(folder))
        return fail(library.loadError().c_str());
    std::printf("count=%d\n", library.brushes().count());
    int index = 0;
    for (const GH::Brush* brush : library.brushes())
        std::printf("%d %s %d %d\n", index++, brush->name().c_str(), brush->size(), brush->storedTipSize());
    return 0;
}

const Command kCommands[] = {
    {"brushes", "[--data DIR]",
     "load the brush library of DIR (default ghtool's folder): count=N, then INDEX NAME SIZE TIPSIDE a template",
     cmdBrushes},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
