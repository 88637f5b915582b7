// ghtool subcommand over the live wire: the path between two points of an
// image, found in one go or by a search that input interrupts.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "GException.h"
#include "GhTool.h"
#include "Layer.h"
#include "LiveWire.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "PlatEventLoop.h"

namespace ghtool {
namespace {

int cmdLiveWire(const Args& args)
{
    if (args.size() != 3 && args.size() != 5)
        return usage("livewire");
    long long interrupts = -1;
    if (args.size() == 5 && (args[3] != "--interrupt" || !parseInt(args[4], interrupts) || interrupts < 0))
        return usage("livewire");
    GPoint from;
    GPoint to;
    if (!parsePoint(args[1], from))
        return fail("point '" + args[1] + "' is not X,Y");
    if (!parsePoint(args[2], to))
        return fail("point '" + args[2] + "' is not X,Y");
    std::string error;
    std::unique_ptr<PixMapARGB32> image = loadPixMap(args[0], error);
    if (!image)
        return fail(error);
    try {
        GH::Picture picture(image->size());
        picture.background()->image()->copyFrom(*image);
        LiveWire wire;
        if (!wire.attach(picture))
            return fail("the picture is too large for the live wire");
        if (!wire.contains(from) || !wire.contains(to))
            return fail("both points must lie inside the picture");
        std::unique_ptr<LiveWirePath> path;
        if (interrupts < 0) {
            path = wire.pathBetween(from, to);
        } else {
            // Input is queued for each of the search's first N looks at the
            // queue; whenever the search gives way, the input is dispatched
            // and the search resumed.
            plat::EventLoop& loop = plat::EventLoop::current();
            long long looks = 0;
            wire.setInputQuery([&]() {
                if (looks++ < interrupts)
                    loop.queue(plat::EventLoop::Kind::Input, [] {});
                return loop.inputPending();
            });
            auto dispatch = [&]() {
                while (loop.dispatchOne()) {
                }
            };
            wire.setSeed(from);
            dispatch();
            path = wire.moveTo(to);
            while (!path) {
                dispatch();
                path = wire.resume();
            }
        }
        for (const GPoint& p : *path->points)
            std::printf("%d,%d\n", p.x, p.y);
        return 0;
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
}

const Command kCommands[] = {
    {"livewire", "IN X1,Y1 X2,Y2 [--interrupt N]",
     "print the live wire's path from the first point to the second, one X,Y a line; with --interrupt, "
     "input is pending at the search's first N looks at the queue and the search resumes after each",
     cmdLiveWire},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
