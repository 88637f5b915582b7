// A skin file of the skin folder over arbitrary text: the file is written
// into a folder of its own beside two images ("Skin.jpg", a small JPEG, and
// "Cut.jpg", the same cut short) and loaded as the skin service loads its
// file skins, the image found by the file's General:SkinImage path. Loading
// either throws one of the service's exceptions or gives a skin every piece
// of which is read whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GException.h"
#include "GSkin.h"
#include "GString.h"
#include "LoaderSrv.h"
#include "ScratchFolder.h"
#include "SkinHarness.h"
#include "SkinSrv.h"

namespace {

// The two images beside the skin file, written once.
void writeImages()
{
    static const bool written = [] {
        const std::vector<uint8_t> image = fuzzskin::skinImage(90);
        fuzzscratch::writeFile("Skin.jpg", image.data(), image.size());
        fuzzscratch::writeFile("Cut.jpg", image.data(), image.size() / 2);
        return true;
    }();
    (void)written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzskin;
    static SilentSink sink;
    plat::setMessageSink(&sink);
    static LoaderSrv loader;
    writeImages();
    const std::string path = fuzzscratch::writeFile("Test.skin", data, size);
    try {
        std::unique_ptr<GSkin> skin = loadFileSkin(GString(path.c_str()), loader);
        unsigned sum = touchPieces(*skin);
        sum += unsigned(skin->getIntValue("Gap"));
        g_sink = sum;
    } catch (const ExPathAccessXmlDoc&) {
    } catch (const GExFileStreamError&) {
    } catch (const ExSkinResourceMissing&) {
    }
    return 0;
}
