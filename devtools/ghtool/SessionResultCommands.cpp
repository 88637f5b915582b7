// ghtool session-result: the result action a modal session leaves behind,
// made on the picture as the session leaves it, prepared and toggled twice,
// the record written after each step.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ActnSessionResult.h"
#include "EffectDoubles.h"
#include "GException.h"
#include "GFileStream.h"
#include "GStream.h"
#include "GhTool.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"

namespace ghtool {
namespace {

// Prepares the action on the picture, then toggles it twice, writing the
// record to the three paths in turn.
int prepareAndToggle(GH::Picture& picture, GH::BackupPictureAction& action, const std::string* paths,
                     const std::function<void()>& afterPreparation)
{
    std::string error;
    auto save = [&](const std::string& path) {
        return saveRecord(path, [&](GStream& s) { return picture.write(s); }, error);
    };
    if (!action.prepare())
        return fail("the result action was not prepared");
    if (afterPreparation)
        afterPreparation();
    if (!save(paths[0]))
        return fail(error);
    for (int i = 1; i <= 2; ++i) {
        if (!action.toggle())
            return fail(i == 1 ? "the undo failed" : "the redo failed");
        if (!save(paths[i]))
            return fail(error);
    }
    return 0;
}

// BEFORE's record is the session's stream.
int wholePicture(const Args& a)
{
    if (a.size() != 6)
        return usage("session-result");
    std::string error;
    std::vector<uint8_t> before;
    if (!readWholeFile(a[1], before, error))
        return fail(error);
    GH::Picture picture(GSize(1, 1));
    if (!loadPicture(a[2], picture, error))
        return fail(error);
    std::unique_ptr<GTmpFileStream> stream(GH::newActionBackupStream());
    if (!stream || stream->write(before.data(), int(before.size())) != int(before.size()) ||
        !stream->seek(0, GStream::OriginBegin))
        return fail("the session's stream could not be written");
    // Preparation takes the stream over.
    GH::ActnModalSessionResult action(&picture, stream.release(), "session");
    return prepareAndToggle(picture, action, &a[3], nullptr);
}

// The layer of AFTER with the test effect attached, its unaltered copy
// holding BEFORE's pixels of the layer.
int paintedRect(const Args& a)
{
    if (a.size() != 8)
        return usage("session-result");
    std::string error;
    GH::Picture before(GSize(1, 1)), picture(GSize(1, 1));
    if (!loadPicture(a[1], before, error) || !loadPicture(a[2], picture, error))
        return fail(error);
    long long index = 0;
    ClipRect rect;
    if (!parseInt(a[3], index) || index < 0 || index >= picture.layerCount() || index >= before.layerCount() ||
        !parseRect(a[4], rect))
        return usage("session-result");
    GH::Layer* layer = picture.layer(int(index));
    const PixMapARGB32& old = *before.layer(int(index))->image();
    if (old.size() != layer->size())
        return fail("layer " + a[3] + " differs in size between BEFORE and AFTER");
    const PixMapARGB32 after(*layer->image());
    layer->image()->copyFrom(old);
    if (!layer->attachEffect(new doubles::EffectDouble(1, 0), 0))
        return fail("the test effect could not be attached");
    layer->image()->copyFrom(after);
    GH::ActnPaintModalSessionResult action(&picture, int32_t(index), rect, "session");
    // The session ends keeping the painted pixels.
    const int code =
        prepareAndToggle(picture, action, &a[5], [layer] { layer->detachEffect(true, false, true); });
    if (layer->effect())
        layer->detachEffect(true, false, true);
    return code;
}

int cmdSessionResult(const Args& a)
{
    doubles::InstalledServices services;
    try {
        if (!a.empty() && a[0] == "modal")
            return wholePicture(a);
        if (!a.empty() && a[0] == "paint")
            return paintedRect(a);
        return usage("session-result");
    } catch (const GExNoMemory&) {
        return fail("out of memory");
    }
}

const Command kCommands[] = {
    {"session-result", "modal BEFORE AFTER DONE UNDONE REDONE | paint BEFORE AFTER INDEX L,T,R,B DONE UNDONE REDONE",
     "a modal session's result action on the picture record AFTER as the session leaves it, prepared, then "
     "undone and redone, the record written after each step: modal records the whole picture with BEFORE's "
     "record as the session's stream; paint the rectangle (picture coordinates) of layer INDEX, which carries "
     "a test effect whose unaltered copy holds BEFORE's pixels of that layer (detached, keeping the painted "
     "pixels, before DONE is written)",
     cmdSessionResult},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
