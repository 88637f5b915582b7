// ghtool sidecar-apply and sidecar-render: the edit sidecar beside an image
// applied as the editor applies it when opening the file, and as the
// thumbnails and previews render it into their pixel buffers.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "GImageLoaderPool.h"
#include "GhTool.h"
#include "JPX.h"
#include "Layer.h"
#include "LoaderSrv.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// Puts an image and its edit sidecar together in two ways and saves the result, so that the two
// can be compared. Both commands get their picture from load, where SidecarHost answers the
// service's question whether sidecars count. With the answer yes, the service does the work and
// the first layer is saved; with no, the bare pixels are copied out and JPX renders on the copy.
class SidecarHost : public LoaderHost {
public:
    explicit SidecarHost(bool jpx) : m_jpx(jpx) {}
    bool jpxSetting() const override { return m_jpx; }

private:
    bool m_jpx;
};

// The picture of path through the loader service, with or without its sidecar.
std::unique_ptr<GH::Picture> load(const char* command, const std::string& path, bool withSidecar, int& code)
{
    // Declared before the service, which keeps a pointer to it, so the host is destroyed last.
    SidecarHost host(withSidecar);
    LoaderSrv service(new GImageLoaderPool(), &host);
    GH::Picture* loaded = nullptr;
    int result = 0;
    try {
        result = service.loadPicture(path.c_str(), &loaded, pickind::Plain, false, false, nullptr);
    } catch (const std::exception& e) {
        code = fail(std::string(command) + ": " + e.what());
        return nullptr;
    }
    // The service can fail by exception or by a nonzero result. Both become an exit code in code
    // and a null picture; on success code is left alone and the caller owns the picture.
    if (result != 0) {
        code = fail(std::string(command) + " " + path + ": the loader service failed, result=" +
                    std::to_string(result));
        return nullptr;
    }
    return std::unique_ptr<GH::Picture>(loaded);
}

int cmdSidecarApply(const Args& args)
{
    if (args.size() != 2)
        return usage("sidecar-apply");
    int code = 0;
    std::unique_ptr<GH::Picture> picture = load("sidecar-apply", args[0], true, code);
    if (!picture)
        return code;
    std::string error;
    return savePixMap(args[1], *picture->layer(0)->image(), error) ? 0 : fail("sidecar-apply: " + error);
}

int cmdSidecarRender(const Args& args)
{
    if (args.size() != 2)
        return usage("sidecar-render");
    int code = 0;
    // Loaded with the sidecar off. Otherwise its edits would already be in the pixels and render
    // would apply them a second time.
    std::unique_ptr<GH::Picture> picture = load("sidecar-render", args[0], false, code);
    if (!picture)
        return code;
    const PixMapARGB32& image = *picture->layer(0)->image();
    // One 32-bit value a pixel, so the copy below moves size times 4 bytes. The picture's own
    // pixels stay untouched.
    std::vector<unsigned> buffer(size_t(image.width()) * size_t(image.height()));
    std::memcpy(buffer.data(), image.pixels(), buffer.size() * 4);
    GSize size = image.size();
    // Both size and pixels go to render as variables it may change: a result of other dimensions
    // comes back in a new buffer with its new size.
    unsigned* pixels = buffer.data();
    JPX jpx(args[0].c_str());
    // With no readable sidecar, render is skipped and the image is written as it was loaded.
    if (jpx.read() && !jpx.render(size, pixels))
        return fail("sidecar-render: out of memory");
    // The buffer's fourth byte is 0: written opaque.
    PixMapARGB32 out(pixels, size.width, size.height);
    // Only a buffer that render put in place is freed; the original one belongs to the vector. The
    // free waits until out has been built from it.
    if (pixels != buffer.data())
        std::free(pixels);
    // Counts in 64 bits, because width times height may not fit an int.
    for (int64_t i = 0, n = int64_t(size.width) * size.height; i < n; ++i)
        out.pixels()[i * 4 + 3] = 255;
    std::string error;
    return savePixMap(args[1], out, error) ? 0 : fail("sidecar-render: " + error);
}

const Command kCommands[] = {
    {"sidecar-apply", "IMAGE OUT",
     "IMAGE through the loader service with the \"JPX\" setting on, so its .jpx sidecar is applied as when "
     "the editor opens it (no text layer: ghtool installs no text tool); OUT is the background layer, PPM "
     "when it ends in .ppm, else PAM",
     cmdSidecarApply},
    {"sidecar-render", "IMAGE OUT",
     "IMAGE loaded without its sidecar, then the sidecar read and rendered on its pixel buffer as the "
     "thumbnails and previews do; OUT written opaque",
     cmdSidecarRender},
};

}  // namespace

GHTOOL_COMMANDS(kCommands);

}  // namespace ghtool
