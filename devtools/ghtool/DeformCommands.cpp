// ghtool subcommands over Deformation: the matrices of a quad over a
// rectangle, and an image rendered into a quad. Corners are "X,Y" in the
// order top-left, top-right, bottom-right, bottom-left.

#include <cstdio>
#include <memory>
#include <string>

#include "Deformation.h"
#include "GhTool.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// setRect (0, 0, size), then the four corners from index 0.
bool makeDeformation(const Args& args, std::size_t first, const GSize& size, Deformation& d, std::string& error)
{
    // Reads args[first] to args[first + 3], so the caller must have checked the argument count.
    // The corners are parsed completely before d is touched: a bad one leaves d as it was and
    // names itself in error.
    P2D corners[4];
    for (int i = 0; i < 4; ++i) {
        double xy[2];
        if (!parseDoubles(args[first + i], xy, 2)) {
            error = "corner '" + args[first + i] + "' is not X,Y";
            return false;
        }
        corners[i] = P2D(xy[0], xy[1]);
    }
    d.setRect(ClipRect(size));
    d.setCorners(0, corners[0], corners[1], corners[2], corners[3]);
    return true;
}

void printMatrix(const char* label, const GMatrix3& m)
{
    std::printf("%s", label);
    // 17 significant digits are enough to read back exactly the same double.
    for (double v : m.m)
        std::printf(" %.17g", v);
    std::printf("\n");
}

int cmdDeformMatrix(const Args& args)
{
    if (args.size() != 5)
        return usage("deform-matrix");
    GSize size;
    if (!parseSize(args[4], size))
        return fail("size '" + args[4] + "' is not WxH");
    Deformation d;
    std::string error;
    if (!makeDeformation(args, 0, size, d, error))
        return fail(error);
    printMatrix("forward", d.matrix());
    printMatrix("inverse", d.inverse());
    // A quad whose matrices are not valid is not an error here: everything is printed, the exit
    // code stays 0 and only this flag tells.
    std::printf("valid=%d\n", d.isValid() ? 1 : 0);
    const ClipRect b = d.boundingRect();
    std::printf("bounds %d %d %d %d\n", b.left, b.top, b.right, b.bottom);
    return 0;
}

int cmdDeformRender(const Args& args)
{
    // The seven are IN, four corners, the quality and OUT, which is why the corners start at index
    // 1 below.
    if (args.size() != 7)
        return usage("deform-render");
    // The quality word is checked before the image is loaded, so a typing error costs no file
    // access.
    Deformation::Quality quality;
    if (args[5] == "nearest")
        quality = Deformation::Nearest;
    else if (args[5] == "bilinear")
        quality = Deformation::Bilinear;
    else
        return fail("quality must be nearest or bilinear");
    std::string error;
    std::unique_ptr<PixMapARGB32> source = loadPixMap(args[0], error);
    if (!source)
        return fail(error);
    Deformation d;
    if (!makeDeformation(args, 1, source->size(), d, error))
        return fail(error);
    const GSize bounds = d.boundingRect().size();
    // A quad collapsed to a line or a point can have a bounding rectangle without width or height;
    // the target still gets at least one pixel each way.
    const int64_t w = bounds.width < 1 ? 1 : bounds.width;
    const int64_t h = bounds.height < 1 ? 1 : bounds.height;
    // The limit is 2^28 pixels: 16384 x 16384 just passes, one more column fails. The product is
    // taken in 64 bits because 65536 x 65536 would already overflow 32 bits and slip through.
    if (w * h > (int64_t(1) << 28))
        return fail("the bounding rectangle " + std::to_string(w) + "x" + std::to_string(h) + " is too large");
    // Only the size of the bounding rectangle goes into the target, so the saved image does not
    // tell where the quad lay; deform-matrix prints that position.
    PixMapARGB32 target{GSize(int32_t(w), int32_t(h))};
    d.render(target, *source, quality);
    return savePixMap(args[6], target, error) ? 0 : fail(error);
}

constexpr Command kCommands[] = {
    {"deform-matrix", "X,Y X,Y X,Y X,Y WxH",
     "matrices, valid flag and bounds of a W x H image's quad (corners TL TR BR BL)", cmdDeformMatrix},
    {"deform-render", "IN X,Y X,Y X,Y X,Y nearest|bilinear OUT",
     "IN rendered into the quad, into a map of its bounding rectangle's size", cmdDeformRender},
};
GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
