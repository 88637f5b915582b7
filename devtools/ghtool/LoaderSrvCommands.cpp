// ghtool subcommands over the loader service: the file-dialog filters and the
// mask files.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "FileDlgFilter.h"
#include "GFileName.h"
#include "GhTool.h"
#include "LoaderSrv.h"
#include "PlatFile.h"
#include "Picture.h"
#include "PixelIO.h"
#include "Selection.h"

namespace ghtool {
namespace {

// Prints the loader service's file-dialog filters, and carries selection masks between gray images
// and mask files through the same service. Saving copies a gray plane into the selection of a new
// picture and refreshes the selection's bounds before the service is called. Loading goes the
// other way: the service fills the selection of an empty picture, and its pixels are copied out
// into a plane. Each command makes its own LoaderSrv.
int cmdFilters(const Args& args)
{
    if (args.size() != 1 || (args[0] != "open" && args[0] != "open-all" && args[0] != "save"))
        return usage("filters");
    LoaderSrv service;
    std::unique_ptr<FileDlgFilter> filter;
    if (args[0] == "save")
        filter.reset(new SaveFileDlgFilter(service));
    else
        filter.reset(new OpenFileDlgFilter(service, args[0] == "open-all"));
    std::cout << "filter=" << filter->filter.c_str() << "\nformats=";
    // The comma goes before each entry but the first, so the formats 2 and 5 print as 2,5.
    for (int i = 0; i < filter->formats.count(); ++i)
        std::cout << (i ? "," : "") << int(filter->formats[i]);
    std::cout << "\n" << filter->listText.c_str() << "\n";
    return 0;
}

int cmdMaskSave(const Args& given)
{
    // --fail-after N: N bytes of file writes pass, the rest fail (a disk
    // that fills up during the save).
    Args args = given;
    long long failAfter = -1;
    // The option counts only in third place and with exactly four arguments. It is then cut off,
    // so that the check below sees two arguments in either form.
    if (args.size() == 4 && args[2] == "--fail-after") {
        if (!parseInt(args[3], failAfter) || failAfter < 0)
            return usage("mask-save");
        args.resize(2);
    }
    if (args.size() != 2)
        return usage("mask-save");
    GrayPlane plane;
    std::string error;
    if (!loadGrayPlane(args[0], plane, error))
        return fail(error);
    try {
        GH::Picture picture(GSize(plane.width, plane.height));
        // The picture has the plane's size, and both buffers hold one byte per pixel without row
        // padding, so a single copy is enough.
        std::memcpy(picture.selection()->pixels(), plane.bytes.data(), plane.bytes.size());
        // The copy wrote the pixels behind the selection's back, so its bounds have to be worked
        // out again before the service reads them.
        picture.selection()->recomputeBounds();
        LoaderSrv service;
        GFileName path(args[1].c_str());
        // Without the option this passes -1, the same value that switches the failure off after
        // the save.
        plat::setWriteFailure(failAfter);
        const bool saved = service.saveSelection(path, &picture);
        plat::setWriteFailure(-1);
        if (!saved)
            return fail("mask-save: " + std::string(service.lastError().isEmpty()
                                                        ? "the mask could not be saved to " + args[1]
                                                        : service.lastError().c_str()));
        // The name is printed with the extension pam whatever OUT had: out.pgm is shown as
        // out.pam.
        path.setExtension("pam");
        std::cout << path.c_str() << "\n";
        return 0;
    } catch (const std::exception& e) {
        return fail(std::string("out of memory: ") + e.what());
    }
}

int cmdMaskLoad(const Args& args)
{
    GSize size;
    // A zero or negative side is refused before a picture of that size is made.
    if (args.size() != 3 || !parseSize(args[1], size) || size.width <= 0 || size.height <= 0)
        return usage("mask-load");
    try {
        GH::Picture picture(size);
        LoaderSrv service;
        if (!service.loadSelection(args[0].c_str(), &picture))
            return fail("the service refused the mask file " + args[0]);
        GrayPlane plane;
        plane.width = size.width;
        plane.height = size.height;
        const uint8_t* bytes = picture.selection()->pixels();
        // The product is taken in 64 bits, as 50000 by 50000 gives 2500000000, more than an int
        // holds.
        plane.bytes.assign(bytes, bytes + int64_t(size.width) * size.height);
        std::string error;
        if (!saveGrayPlane(args[2], plane, error))
            return fail(error);
        return 0;
    } catch (const std::exception& e) {
        return fail(std::string("out of memory: ") + e.what());
    }
}

const Command kCommands[] = {
    {"filters", "open|open-all|save",
     "the open filter without or with its two leading entries, or the save filter: filter=, formats= and the "
     "list text",
     cmdFilters},
    {"mask-save", "MASK.pgm OUT [--fail-after N]",
     "a picture whose selection holds the mask saved as a mask file (extension pam); --fail-after N lets N bytes "
     "of file writes pass and fails the rest; a failed save names the file and the reason",
     cmdMaskSave},
    {"mask-load", "FILE WxH OUT.pgm", "a mask file loaded into an empty WxH picture, its selection as PGM",
     cmdMaskLoad},
};

}  // namespace

GHTOOL_COMMANDS(kCommands);

}  // namespace ghtool
