// ghtool charmap: a brush or paper map of the painterly effect as the
// effect's file constructor makes it (kind 0 brush, 1 paper, other kinds
// take the name as it stands), with the effect folder DIR/fx/ (DIR defaults
// to ghtool's own folder), written as PGM. An empty map exits with 1.

#include <string>

#include "CharMap.h"
#include "GModule.h"
#include "GhTool.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

int cmdCharMap(const Args& args)
{
    std::string data;
    Args positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size())
            data = args[++i];
        else
            positional.push_back(args[i]);
    }
    long long kind = 0;
    if (positional.size() != 3 || !parseInt(positional[1], kind) || kind < INT32_MIN || kind > INT32_MAX)
        return usage("charmap");
    GString folder = data.empty() ? GString(getModuleFileName().getPath()) : GString(data.c_str());
    if (folder.right(1) != "/")
        folder += "/";
    const CharMap map(GString(positional[0].c_str()), int(kind), folder + "fx/");
    if (map.isEmpty())
        return fail("the map of '" + positional[0] + "' is empty");
    GrayPlane plane;
    plane.width = map.width();
    plane.height = map.height();
    plane.bytes.assign(map.pixels(), map.pixels() + std::size_t(map.width()) * std::size_t(map.height()));
    std::string error;
    return saveGrayPlane(positional[2], plane, error) ? 0 : fail(error);
}

const Command kCommands[] = {
    {"charmap", "NAME KIND OUT.pgm [--data DIR]",
     "the painterly effect's map of NAME (KIND 0 brush below DIR/fx/art_brushes/, 1 paper below "
     "DIR/fx/art_paper/, a name with a folder as it stands) as PGM; exit 1 when it is empty",
     cmdCharMap},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
