// A skin file of the skin folder over arbitrary text: the file is written
// into a folder of its own beside two images ("Skin.jpg", a small JPEG, and
// "Cut.jpg", the same cut short) and loaded as the skin service loads its
// file skins, the image found by the file's General:SkinImage path. Loading
// either throws one of the service's exceptions or gives a skin every piece
// of which is read whole.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "GException.h"
#include "GSkin.h"
#include "GString.h"
#include "JpegMemory.h"
#include "LoaderSrv.h"
#include "PlatMessage.h"
#include "SkinSrv.h"

namespace {

class SilentSink : public plat::MessageSink {
public:
    void show(const plat::Message&) override {}
};

std::string g_folder;

void removeFolder()
{
    for (const char* name : {"Test.skin", "Skin.jpg", "Cut.jpg"})
        std::remove((g_folder + name).c_str());
    rmdir(g_folder.c_str());
}

void writeFile(const std::string& path, const void* data, std::size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        __builtin_trap();
    if (size && std::fwrite(data, 1, size, f) != size)
        __builtin_trap();
    std::fclose(f);
}

// A folder with the two images, made once; ends with '/'.
const std::string& folder()
{
    if (g_folder.empty()) {
        char templ[] = "/tmp/gh-fuzz-skin-XXXXXX";
        if (!mkdtemp(templ))
            __builtin_trap();
        g_folder = std::string(templ) + "/";
        std::atexit(removeFolder);
        const int w = 40, h = 24;
        std::vector<uint8_t> bgra(std::size_t(w) * h * 4, 255);
        for (int i = 0; i < w * h; ++i)
            bgra[std::size_t(i) * 4] = uint8_t(i);
        JpegEncodeParams params;
        params.quality = 90;
        std::size_t length = 0;
        uint8_t* block = encodeJpegToMemory(bgra.data(), w, h, params, length);
        writeFile(g_folder + "Skin.jpg", block, length);
        writeFile(g_folder + "Cut.jpg", block, length / 2);
        std::free(block);
    }
    return g_folder;
}

volatile unsigned g_sink = 0;

unsigned touch(const GBitmap* b)
{
    if (!b)
        return 0;
    unsigned sum = 0;
    const std::size_t bytes = std::size_t(b->getSize().width) * std::size_t(b->getSize().height) * 4;
    for (std::size_t i = 0; i < bytes; ++i)
        sum += b->pixels()[i];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentSink sink;
    plat::setMessageSink(&sink);
    static LoaderSrv loader;
    const std::string path = folder() + "Test.skin";
    writeFile(path, data, size);
    try {
        std::unique_ptr<GSkin> skin = loadFileSkin(GString(path.c_str()), loader);
        unsigned sum = 0;
        for (const auto& [name, bitmap] : skin->snippetMap())
            sum += touch(bitmap.get());
        for (const auto& [name, p] : skin->buttonPhasesMap())
            sum += touch(p->normal) + touch(p->hot) + touch(p->pressed) + touch(p->disabled) + touch(p->down);
        for (const auto& [name, p] : skin->borderPhasesMap())
            sum += touch(p->active) + touch(p->inactive);
        sum += unsigned(skin->getIntValue("Gap"));
        g_sink = sum;
    } catch (const ExPathAccessXmlDoc&) {
    } catch (const GExFileStreamError&) {
    } catch (const ExSkinResourceMissing&) {
    }
    return 0;
}
