// The steps and print topics of ghtool app-run for the Effects menu, the
// tools, the effect sessions and the zoom controls: an Effects item clicked
// as the menu does, the tool an effect would take, a tool selected, an
// effect-browser item, a parameter of the open effect changed as its panel
// changes it, the session applied or closed, the zoom box and track bar set
// as a user sets them; and the active picture's top session, its undo list
// and the zoom controls.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Action.h"
#include "AppRun.h"
#include "Core.h"
#include "GParamSet.h"
#include "GcComboBox.h"
#include "GcTrackBar.h"
#include "Layer.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "Session.h"
#include "SessionFamily.h"
#include "VclMenu.h"

namespace ghtool {
namespace {

// Carries out Effects menu, tool, effect session and zoom commands by calling the main form and
// the core, and prints what they left behind. The steps that open, change, apply or close an
// effect all act on the active picture, whose current modal session printSession and printUndo
// then read. Numbers pass through readInt, and a malformed argument returns false, while a
// well-formed request that finds nothing prints a line and returns true. The steps use theMainForm
// without a check, so the main window must exist before they run.
bool readInt(const std::string& text, int& value)
{
    // strtol would turn an empty text into 0 with nothing left over, so it has to be refused
    // beforehand.
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // "12x" leaves end at the x and is refused. The range also catches the limit values strtol
    // returns on overflow, and makes the cast to int lossless. A refused text leaves value
    // untouched.
    if (*end || v < -100000 || v > 100000)
        return false;
    value = int(v);
    return true;
}

// The effect item of the id below the menu item; the repeat item (the
// first of the Effects menu) is none.
TMenuItem* effectItem(TMenuItem* parent, int id, bool top)
{
    // Only the outermost call skips index 0; the recursion passes false, so a submenu is searched
    // from its first item.
    for (int i = top ? 1 : 0; i < parent->GetCount(); ++i) {
        TMenuItem* item = parent->GetItem(i);
        // An item with a submenu is searched, never matched itself, even if its tag equals the id.
        // Among the rest, the item needs a handler, and the first match in menu order wins.
        if (item->GetCount()) {
            if (TMenuItem* found = effectItem(item, id, false))
                return found;
        } else if (!item->IsLine() && item->GetTag() == id && item->OnClick && item != theMainForm->pluginMenuItem) {
            return item;
        }
    }
    return nullptr;
}

bool stepEffectItem(const std::string& argument)
{
    int id = 0;
    if (!readInt(argument, id) || !theMainForm->pluginMenuItem)
        return false;
    // The plugin item serves as the way in: its parent is the menu searched, and the item itself
    // is excluded by effectItem.
    TMenuItem* item = effectItem(theMainForm->pluginMenuItem->GetParent(), id, true);
    if (!item) {
        std::printf("effect-item %d: none\n", id);
        return true;
    }
    item->Click();
    return true;
}

bool stepToolFor(const std::string& argument)
{
    int id = 0;
    if (!readInt(argument, id) || id < 0 || id > 255)
        return false;
    // Only asks and prints; the tool is not selected.
    std::printf("tool-for %d -> %d\n", id, int(theMainForm->toolForEffect(EffectId(id))));
    return true;
}

bool stepSelectTool(const std::string& argument)
{
    int id = 0;
    if (!readInt(argument, id) || !theCore)
        return false;
    theCore->selectToolMode(id, false);
    return true;
}

bool stepBrowserEffect(const std::string& argument)
{
    int item = 0;
    if (!readInt(argument, item))
        return false;
    EffectId id = 0;
    int preset = -1;
    // Asked separately just for the printed line. The start below is made in either case, also for
    // an item that stands for no effect.
    if (TMainForm::browserItemEffect(item, id, preset))
        std::printf("browser %d -> effect=%d preset=%d\n", item, int(id), preset);
    else
        std::printf("browser %d -> none\n", item);
    theMainForm->startBrowserEffect(item);
    return true;
}

bool stepParam(const std::string& argument)
{
    // Splits at the first equals sign. An empty key is refused here; an empty value fails later,
    // in the branch of the parameter's type.
    const auto eq = argument.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    const GString key = argument.substr(0, eq).c_str();
    const std::string value = argument.substr(eq + 1);
    // Each link may be missing: no picture, no layer or no effect on the layer all end in the same
    // "no open effect" line.
    GH::Picture* picture = theMainForm->getActivePicture();
    GH::Layer* layer = picture ? picture->activeLayerOrBackground() : nullptr;
    ::Effect* effect = layer ? layer->effect() : nullptr;
    if (!effect) {
        std::printf("param: no open effect\n");
        return true;
    }
    GParamSet params;
    effect->exportParams(params);
    // The parameter's type, not the look of the value, decides how the text is read: "1" becomes
    // 1, 1.0 or true, while "1.5" is refused for an Int because readInt stops at the point.
    if (params.hasParam(key, GParamType::Int)) {
        int v = 0;
        if (!readInt(value, v))
            return false;
        params.setInt(key, v);
    } else if (params.hasParam(key, GParamType::Float)) {
        char* end = nullptr;
        const float v = std::strtof(value.c_str(), &end);
        if (value.empty() || *end)
            return false;
        params.setFloat(key, v);
    } else if (params.hasParam(key, GParamType::Bool)) {
        if (value != "0" && value != "1")
            return false;
        params.setBool(key, value == "1");
    } else {
        std::printf("param %s: no such parameter\n", key.c_str());
        return true;
    }
    // Reached only with a value that was accepted, so the returns above leave the effect as it
    // was. The preview timer is restarted after the import, when the new value is in place.
    effect->importParams(params);
    theMainForm->restartPreviewTimer();
    return true;
}

bool stepApplyEffect(const std::string& argument)
{
    if (!argument.empty())
        return false;
    theMainForm->applyEffect();
    return true;
}

bool stepCloseEffect(const std::string& argument)
{
    if (!argument.empty())
        return false;
    theMainForm->closeEffect();
    return true;
}

bool stepCombo(const std::string& argument)
{
    if (!theMainForm->zoomComboBox)
        return false;
    // The text must be in the box before zoomFromComboBox is called. It is not checked here, and
    // may be empty.
    theMainForm->zoomComboBox->setText(argument.c_str());
    theMainForm->zoomFromComboBox();
    return true;
}

bool stepTrackBar(const std::string& argument)
{
    int position = 0;
    if (!readInt(argument, position) || !theMainForm->zoomTrackBar)
        return false;
    theMainForm->zoomTrackBar->setPosition(position, true);
    return true;
}

const AppRunStep kSteps[] = {
    {"effect-item", "ID", stepEffectItem},     {"tool-for", "ID", stepToolFor},
    {"select-tool", "ID", stepSelectTool},     {"browser-effect", "N", stepBrowserEffect},
    {"param", "KEY=VALUE", stepParam},         {"apply-effect", "", stepApplyEffect},
    {"close-effect", "", stepCloseEffect},     {"combo", "TEXT", stepCombo},
    {"trackbar", "POS", stepTrackBar},
};

GHTOOL_APP_RUN_STEPS(kSteps);

bool printSession(const std::string& argument)
{
    if (!argument.empty())
        return false;
    GH::Picture* picture = theMainForm->getActivePicture();
    GH::ModalSession* session = picture ? picture->currentModalSession() : nullptr;
    if (!session) {
        std::printf("session none\n");
        return true;
    }
    // The type must be settled before the static_cast below, which makes no check at run time.
    if (session->typeId() != GH::kSessionEffect) {
        std::printf("session %d\n", int(session->typeId()));
        return true;
    }
    auto* effect = static_cast<GH::EffectModalSession*>(session);
    // A layer of -1 means that the session has no layer.
    std::printf("session %d effect=%d preset=%d layer=%d paint=%d\n", int(session->typeId()), int(effect->effectId()),
                int(effect->preset()), effect->layer() ? effect->layer()->index() : -1, effect->paintMode() ? 1 : 0);
    return true;
}

bool printUndo(const std::string& argument)
{
    if (!argument.empty())
        return false;
    GH::Picture* picture = theMainForm->getActivePicture();
    GH::ModalSession* session = picture ? picture->currentModalSession() : nullptr;
    if (!session)
        return true;
    // One line for each action, in the list's order. The list belongs to the session, so without a
    // session nothing is printed.
    for (GH::PictureAction* action : session->undoList())
        std::printf("undo %s\n", action->name().c_str());
    return true;
}

bool printZoom(const std::string& argument)
{
    if (!argument.empty())
        return false;
    TPicFrame* frame = theMainForm->getActivePictureFrame();
    GcComboBox* box = theMainForm->zoomComboBox;
    GcTrackBar* bar = theMainForm->zoomTrackBar;
    if (!box || !bar)
        return true;
    // Without a picture window the zoom is printed as 0, while the box and the bar still show
    // their own state.
    std::printf("zoom %.9g combo=%s items=%d track=%d\n", frame ? frame->getZoom() : 0.0,
                appRunQuoted(box->getText().c_str()).c_str(), box->getItemCount(), bar->getPosition());
    return true;
}

const AppRunTopic kTopics[] = {
    {"session", "", printSession},
    {"undo", "", printUndo},
    {"zoom", "", printZoom},
};

GHTOOL_APP_RUN_TOPICS(kTopics);

}  // namespace
}  // namespace ghtool
