// The steps and print topics of ghtool app-run for the edit and object
// commands, the tutorial commands and the online update: the active
// picture's active layer chosen, a tutorial number, page command or slider
// run; and the active picture's layers, the main window's state, the current
// tool's brush and the tutorial sessions.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "AppRun.h"
#include "BrushModel.h"
#include "Core.h"
#include "GcToolBar.h"
#include "Layer.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PlatWindow.h"
#include "Session.h"
#include "SessionFamily.h"
#include "ToolMode.h"
#include "ToolModeSrv.h"
#include "Tutor.h"

namespace ghtool {
namespace {

// Succeeds only when text holds exactly n whitespace-separated integers: with n = 1, "7" passes
// while "", "x", "7 8" and "1.5" fail. On failure some of values may already have been written, so
// callers drop them.
bool readInts(const std::string& text, int* values, int n)
{
    std::istringstream in(text);
    for (int i = 0; i < n; ++i)
        if (!(in >> values[i]))
            return false;
    // Skips trailing blanks, so "7 " still passes; one more word of any kind makes the read
    // succeed and the result false.
    std::string rest;
    return !(in >> rest);
}

// Returns false for a malformed argument or when no picture is active. An index the picture does
// not take is a normal outcome: it is printed and the step still returns true.
bool stepLayer(const std::string& argument)
{
    int index = 0;
    GH::Picture* picture = theMainForm->getActivePicture();
    if (!readInts(argument, &index, 1) || !picture)
        return false;
    if (!picture->setActiveLayer(index))
        std::printf("layer %d: none\n", index);
    return true;
}

// A tutorial that does not start is shown as "-> 0" and the step still returns true; only a bad
// argument returns false.
bool stepTutorNumber(const std::string& argument)
{
    int number = 0;
    if (!readInts(argument, &number, 1))
        return false;
    std::printf("tutor-number %d -> %d\n", number, theMainForm->startTutorByNumber(number) ? 1 : 0);
    return true;
}

bool stepTutorCommand(const std::string& argument)
{
    int command = 0;
    if (!readInts(argument, &command, 1))
        return false;
    theMainForm->tutorPageCommand(command);
    return true;
}

bool stepTutorTrackBar(const std::string& argument)
{
    // v[0] is the N and v[1] the VALUE of the step's argument form in kSteps.
    int v[2] = {};
    if (!readInts(argument, v, 2))
        return false;
    theMainForm->tutorTrackBarCommand(v[0], v[1]);
    return true;
}

bool printLayers(const std::string& argument)
{
    if (!argument.empty())
        return false;
    const GH::Picture* picture = theMainForm->getActivePicture();
    if (!picture) {
        std::printf("layers none\n");
        return true;
    }
    // The count comes first, so a reader of the output knows how many layer lines follow: "layers
    // 3 active=1" is followed by layers 0 to 2.
    std::printf("layers %d active=%d\n", picture->layerCount(), picture->activeLayerIndex());
    for (int i = 0; i < picture->layerCount(); ++i) {
        const GH::Layer* layer = picture->layer(i);
        const ClipRect r = layer->rect();
        // The numbers are left, top, width and height, not the right and bottom edges; the name
        // comes last, quoted.
        std::printf("layer %d %d %d %d %d %s\n", i, r.left, r.top, r.size().width, r.size().height,
                    appRunQuoted(layer->name().c_str()).c_str());
    }
    return true;
}

bool printState(const std::string& argument)
{
    if (!argument.empty())
        return false;
    // The updater shows 1 only when the core exists and holds updater data; the core is tested
    // first because it may be null.
    std::printf("mainwindow enabled=%d updater=%d\n", IsWindowEnabled(theMainForm->GetHandle()) ? 1 : 0,
                theCore && theCore->updaterData ? 1 : 0);
    return true;
}

bool printBrush(const std::string& argument)
{
    if (!argument.empty())
        return false;
    // The core, its tool service, the current tool and the tool's brush can each be missing, and
    // each case ends in "brush none".
    ToolMode* tool = theCore && theCore->toolModeSrv ? theCore->toolModeSrv->current(false) : nullptr;
    const GH::Brush* brush = tool ? tool->brush() : nullptr;
    if (!brush) {
        std::printf("brush none\n");
        return true;
    }
    // The stored tip size and the tip size are printed apart, the latter as mask=, so a difference
    // between the two shows.
    std::printf("brush %s %d %d mask=%d\n", brush->name().c_str(), brush->size(), brush->storedTipSize(),
                brush->tipSize());
    return true;
}

bool printTutor(const std::string& argument)
{
    if (!argument.empty())
        return false;
    // Counts every menu session on the stack instead of stopping at the first, so a menu opened
    // twice shows as menu=2.
    int menus = 0;
    for (const GH::Session* s : GH::SessionSrv::current().stack())
        menus += s->typeId() == GH::kSessionTutorMenu ? 1 : 0;
    const GH::Picture* picture = theMainForm->getActivePicture();
    // The cast removes const only for the lookup. A missing session, or one of another class,
    // gives null here and page=0 below.
    const auto* page = picture ? dynamic_cast<const GH::TutorPageModalSession*>(
                                     const_cast<GH::Picture*>(picture)->findModalSession(GH::kSessionTutorPage))
                               : nullptr;
    // A missing tutor, a missing panel and a closed panel all print "closed".
    const GcSnapPanel* overview = theMainForm->tutor ? theMainForm->tutor->overview() : nullptr;
    std::printf("tutor menu=%d page=%d overview=%s\n", menus, page ? page->page() : 0,
                overview && !overview->isClosed() ? "open" : "closed");
    return true;
}

// Each row holds the step's name, the form of its argument and its function; the form has to agree
// with what the function reads.
const AppRunStep kSteps[] = {
    {"layer", "I", stepLayer},
    {"tutor-number", "N", stepTutorNumber},
    {"tutor-command", "N", stepTutorCommand},
    {"tutor-trackbar", "N VALUE", stepTutorTrackBar},
};
GHTOOL_APP_RUN_STEPS(kSteps);

// The argument forms are empty because each of these functions returns false for a non-empty
// argument.
const AppRunTopic kTopics[] = {
    {"layers", "", printLayers},
    {"state", "", printState},
    {"brush", "", printBrush},
    {"tutor", "", printTutor},
};
GHTOOL_APP_RUN_TOPICS(kTopics);

}  // namespace
}  // namespace ghtool
