// A GFormSkin built from arbitrary descriptor text over one small fixed skin
// image: parsing either builds a document or throws ExPathAccessXmlDoc, and
// every piece the skin then holds is read whole (so a crop reaching outside
// the decoded image or a wrong size shows under the sanitizers).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "GFormSkin.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "LoaderSrv.h"
#include "SkinHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzskin;
    static SilentSink sink;
    plat::setMessageSink(&sink);
    static LoaderSrv loader;
    static std::vector<uint8_t> image = skinImage(95);

    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        GSkinDescriptor descriptor(text.c_str());
        GMemStream stream(image.data(), int(image.size()), GStream::AccessRead);
        GFormSkin skin(descriptor, stream, loader);
        unsigned sum = touchPieces(skin);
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
