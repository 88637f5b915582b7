// A GFormSkin built from arbitrary descriptor text over one small fixed skin
// image: parsing either builds a document or throws ExPathAccessXmlDoc, and
// every piece the skin then holds is read whole (so a crop reaching outside
// the decoded image or a wrong size shows under the sanitizers).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "GFormSkin.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "JpegMemory.h"
#include "LoaderSrv.h"
#include "PlatMessage.h"

namespace {

class SilentSink : public plat::MessageSink {
public:
    void show(const plat::Message&) override {}
};

// A 40 x 24 image: the seeds' rectangles reach its edges.
std::vector<uint8_t> makeImage()
{
    const int w = 40, h = 24;
    std::vector<uint8_t> bgra(std::size_t(w) * h * 4, 255);
    for (int i = 0; i < w * h; ++i)
        bgra[std::size_t(i) * 4] = uint8_t(i);
    JpegEncodeParams params;
    params.quality = 95;
    std::size_t length = 0;
    uint8_t* block = encodeJpegToMemory(bgra.data(), w, h, params, length);
    std::vector<uint8_t> bytes(block, block + length);
    std::free(block);
    return bytes;
}

// Keeps the sums of the pixels read from being optimised away.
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
    static std::vector<uint8_t> image = makeImage();

    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        GSkinDescriptor descriptor(text.c_str());
        GMemStream stream(image.data(), int(image.size()), GStream::AccessRead);
        GFormSkin skin(descriptor, stream, loader);
        unsigned sum = 0;
        for (const auto& [name, bitmap] : skin.snippetMap())
            sum += touch(bitmap.get());
        for (const auto& [name, p] : skin.buttonPhasesMap())
            sum += touch(p->normal) + touch(p->hot) + touch(p->pressed) + touch(p->disabled) + touch(p->down);
        for (const auto& [name, p] : skin.borderPhasesMap())
            sum += touch(p->active) + touch(p->inactive);
        for (const GButtonPhases* p : {skin.arrowUp, skin.arrowDown, skin.vertGripperGradient, skin.gripperTop,
                                       skin.vertGripperCenter, skin.gripperBottom})
            if (p)
                sum += touch(p->normal) + touch(p->hot) + touch(p->pressed);
        sum += touch(skin.vertScrollBarGradient) + touch(skin.scrollBarTop) + touch(skin.scrollBarBottom);
        sum += unsigned(skin.getCloseButtonWidth()) + unsigned(skin.getIntValue("A"));
        g_sink = sum;
    } catch (const ExPathAccessXmlDoc&) {
    }
    return 0;
}
