// ghtool curve: the table of a tone curve computed from given points.

#include <cstdio>
#include <string>
#include <vector>

#include "CurveChannel.h"
#include "GhTool.h"

namespace ghtool {
namespace {

// curve linear|spline X,Y [X,Y ...] [--smooth]: a new channel whose points
// are replaced by the given ones in the given order, recomputed in that
// mode (and smoothed); prints the 256 entries on one line.
int cmdCurve(const Args& args)
{
    if (args.size() < 2)
        return usage("curve");
    int mode = 0;
    if (args[0] == "linear")
        mode = CurveChannel::Linear;
    else if (args[0] == "spline")
        mode = CurveChannel::Spline;
    else
        return fail("curve: mode '" + args[0] + "' is neither linear nor spline");
    bool smooth = false;
    GVector<GPoint> points;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--smooth") {
            smooth = true;
            continue;
        }
        std::vector<int32_t> xy;
        if (!parseInt32List(args[i], ',', 2, xy))
            return fail("curve: a point is X,Y, not '" + args[i] + "'");
        points.append(GPoint(xy[0], xy[1]));
    }
    if (points.empty())
        return usage("curve");
    CurveChannel channel;
    channel.points = points;
    channel.recompute(mode);
    if (smooth)
        channel.smooth();
    std::string line;
    for (int i = 0; i < 256; ++i) {
        if (i)
            line += ' ';
        line += std::to_string(channel.table[i]);
    }
    std::printf("%s\n", line.c_str());
    return 0;
}

const Command kCommands[] = {
    {"curve", "linear|spline X,Y [X,Y ...] [--smooth]",
     "the 256 table entries of a curve through the points, in the given order", cmdCurve},
};

}  // namespace

GHTOOL_COMMANDS(kCommands);

}  // namespace ghtool
