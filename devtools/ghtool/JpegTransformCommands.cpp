// ghtool jpeg-transform and recode: the lossless JPEG transform in place,
// and a JPEG read with its EXIF data and saved as JPEG again, so that the
// carried-over Exif block can be checked by exiftool and identify.

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "GImageLoaderPool.h"
#include "GString.h"
#include "GhTool.h"
#include "JpegTransform.h"
#include "LoaderSrv.h"
#include "Picture.h"
#include "PictureKinds.h"

namespace ghtool {
namespace {

// Runs two JPEG operations on files: a transform that rewrites one file in place, and a load
// followed by a save under another name. The transform is a single call with a checked code and an
// error number coming back. Recoding goes through a LoaderSrv, with a picture handed from its load
// to its save, and failures arrive either as a result code or as an exception.
int cmdJpegTransform(const Args& args)
{
    long long code = 0;
    // The range test makes the narrowing to uint8_t exact: without it 256 would turn into 0.
    if (args.size() != 2 || !parseInt(args[1], code) || code < 0 || code > 7)
        return usage("jpeg-transform");
    int error = 0;
    if (!transformJpegFile(GString(args[0].c_str()), uint8_t(code), &error))
        return fail("jpeg-transform: cannot write " + args[0] + ": " +
                    (error == EINVAL ? std::string("not a JPEG file the transform can read") : std::strerror(error)) +
                    "; the file is unchanged");
    return 0;
}

int cmdRecode(const Args& args)
{
    if (args.size() != 2)
        return usage("recode");
    // The service holds the host's address, so the host is declared first and outlives it.
    LoaderHost host;
    LoaderSrv service(new GImageLoaderPool(), &host);
    GH::Picture* loaded = nullptr;
    int result = 0;
    try {
        result = service.loadPicture(args[0].c_str(), &loaded, pickind::Plain, true, false, nullptr);
        if (result != 0)
            return fail("recode " + args[0] + ": the load failed, result=" + std::to_string(result));
        // Takes ownership once the load has succeeded. The picture is deleted at the end of the
        // try block, on an exception from the save as well, and so before the service goes.
        std::unique_ptr<GH::Picture> picture(loaded);
        result = service.savePicture(args[1].c_str(), picture.get(), kFormatJPG, nullptr);
    } catch (const std::exception& e) {
        return fail(std::string("recode: ") + e.what());
    }
    // The service is declared outside the try block so that its error text can still be read here.
    // An empty text adds nothing, and the message then carries the result number alone.
    const std::string reason = service.lastError().isEmpty() ? "" : std::string(": ") + service.lastError().c_str();
    return result == 0 ? 0 : fail("recode " + args[1] + ": the save failed" + reason + ", result=" + std::to_string(result));
}

const Command kCommands[] = {
    {"jpeg-transform", "FILE CODE",
     "transforms the JPEG FILE losslessly in place (0 none, 1 mirror horizontally, 2 vertically, 3 transpose, "
     "4 transverse, 5 rotate 90, 6 180, 7 270 degrees clockwise), trimming partial edge MCUs and keeping every "
     "marker; exits 1 and leaves the file as it was when the transform fails",
     cmdJpegTransform},
    {"recode", "IN.jpg OUT.jpg",
     "loads IN with its EXIF data through the loader service and saves it as JPEG (quality 75), so the Exif block "
     "is carried over with the new dimensions and a new thumbnail",
     cmdRecode},
};

}  // namespace

GHTOOL_COMMANDS(kCommands);

}  // namespace ghtool
