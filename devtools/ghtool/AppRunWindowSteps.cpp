// The steps and print topics of ghtool app-run for the main window's side of
// the picture windows: a window activated or asked to close, data dropped on
// a window or a picture, a layer shown or hidden, the close for an update,
// the keyboard focus given to a member (so that "key" steps type into it);
// and every layer's place and state and the core's switches.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AppRun.h"
#include "Core.h"
#include "GcComboBox.h"
#include "Layer.h"
#include "MainForm.h"
#include "MainFormDump.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureFramePanel.h"

namespace ghtool {
namespace {

TPicFrame* frameAt(int index)
{
    const GcPictureFramePanel* panel = theMainForm->framePanel;
    if (!panel || index < 0 || index >= panel->frameCount())
        return nullptr;
    return panel->frames()[index];
}

// "I REST": the window and what follows it.
TPicFrame* readFrame(const std::string& text, std::istringstream& in)
{
    in.str(text);
    int index = -1;
    if (!(in >> index))
        return nullptr;
    return frameAt(index);
}

bool atEnd(std::istringstream& in)
{
    std::string rest;
    return !(in >> rest);
}

// The dropped data's kind: a device-independent bitmap or the program's own
// layer block.
bool readFormat(std::istringstream& in, int* format)
{
    std::string word;
    if (!(in >> word))
        return false;
    if (word == "dib")
        *format = -3;
    else if (word == "layer")
        *format = 1;
    else
        return false;
    return true;
}

bool readBytes(std::istringstream& in, std::vector<char>* bytes)
{
    std::string path;
    if (!(in >> path))
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::printf("drop: cannot read %s\n", appRunQuoted(path).c_str());
        return true;
    }
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool stepActivate(const std::string& argument)
{
    std::istringstream in;
    TPicFrame* frame = readFrame(argument, in);
    if (!frame || !atEnd(in))
        return false;
    theMainForm->framePanel->activate(frame);
    return true;
}

// The picture window's rename command (its context menu's), which shows
// the edit dialog modally.
bool stepRename(const std::string& argument)
{
    std::istringstream in;
    TPicFrame* frame = readFrame(argument, in);
    if (!frame || !atEnd(in))
        return false;
    frame->RenameObjectClick(nullptr);
    return true;
}

bool stepCloseWindow(const std::string& argument)
{
    std::istringstream in;
    TPicFrame* frame = readFrame(argument, in);
    if (!frame || !atEnd(in))
        return false;
    std::printf("closewin close=%d\n", frame->requestClose() ? 1 : 0);
    return true;
}

bool stepDropLayer(const std::string& argument)
{
    std::istringstream in;
    TPicFrame* frame = readFrame(argument, in);
    int format = 0;
    std::vector<char> bytes;
    if (!frame || !readFormat(in, &format) || !readBytes(in, &bytes))
        return false;
    std::string point;
    int x = 0, y = 0;
    char comma = 0;
    if (!(in >> point) || !atEnd(in))
        return false;
    std::istringstream xy(point);
    if (!(xy >> x >> comma >> y) || comma != ',' || !atEnd(xy))
        return false;
    theMainForm->dropLayerAt(frame, format, bytes.data(), bytes.size(), GPoint(x, y));
    return true;
}

bool stepDropPicture(const std::string& argument)
{
    std::istringstream in;
    TPicFrame* frame = readFrame(argument, in);
    int format = 0;
    std::vector<char> bytes;
    if (!frame || !readFormat(in, &format) || !readBytes(in, &bytes) || !atEnd(in))
        return false;
    theMainForm->dropLayerOnPicture(frame->getPicture(), format, bytes.data(), bytes.size());
    return true;
}

bool stepVisible(const std::string& argument)
{
    std::istringstream in;
    TPicFrame* frame = readFrame(argument, in);
    int index = -1, visible = -1;
    if (!frame || !(in >> index >> visible) || (visible != 0 && visible != 1) || !atEnd(in))
        return false;
    GH::Picture* picture = frame->getPicture();
    GH::Layer* layer = picture && index >= 0 && index < picture->layerCount() ? picture->layer(index) : nullptr;
    if (!layer) {
        std::printf("visible %d: none\n", index);
        return true;
    }
    theMainForm->setLayerVisible(layer, visible == 1);
    return true;
}

bool stepCloseForUpdate(const std::string& argument)
{
    if (!argument.empty())
        return false;
    theMainForm->closeForUpdate();
    return true;
}

// A combo box takes the focus in its own control (the edit field of an
// editable one); other members in their window.
bool stepFocus(const std::string& argument)
{
    GcComponent* member = mainFormMember(*theMainForm, argument);
    if (!member)
        return false;
    if (auto* combo = dynamic_cast<GcComboBox*>(member))
        combo->getVclComboBox()->SetFocus();
    else if (TWinControl* window = member->getNativeWindow())
        window->SetFocus();
    return true;
}

bool printLayerState(const std::string& argument)
{
    std::istringstream in;
    TPicFrame* frame = readFrame(argument, in);
    if (!frame || !atEnd(in))
        return false;
    const GH::Picture* picture = frame->getPicture();
    const int count = picture ? picture->layerCount() : 0;
    for (int i = 0; i < count; ++i) {
        const GH::Layer* layer = picture->layer(i);
        const ClipRect r = layer->rect();
        std::printf("layerstate %d %d %d %d %d visible=%d active=%d\n", i, r.left, r.top, r.size().width,
                    r.size().height, layer->isVisible() ? 1 : 0, layer == picture->activeLayer() ? 1 : 0);
    }
    return true;
}

bool printCore(const std::string& argument)
{
    if (!argument.empty() || !theCore)
        return false;
    std::printf("core adaptWindowSize=%d lastEffectId=%d\n", theCore->adaptWindowSize.get() ? 1 : 0,
                int(theCore->lastEffectId));
    return true;
}

const AppRunStep kSteps[] = {
    {"activate", "I", stepActivate},
    {"closewin", "I", stepCloseWindow},
    {"rename", "I", stepRename},
    {"droplayer", "I dib|layer FILE X,Y", stepDropLayer},
    {"droppicture", "I dib|layer FILE", stepDropPicture},
    {"visible", "I L 0|1", stepVisible},
    {"closeforupdate", "", stepCloseForUpdate},
    {"focus", "MEMBER", stepFocus},
};
GHTOOL_APP_RUN_STEPS(kSteps);

const AppRunTopic kTopics[] = {
    {"layerstate", "I", printLayerState},
    {"core", "", printCore},
};
GHTOOL_APP_RUN_TOPICS(kTopics);

}  // namespace
}  // namespace ghtool
