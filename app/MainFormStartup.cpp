// The main window's last start step.

#include "BrushDialog.h"
#include "Config.h"
#include "Core.h"
#include "EffectBrowser.h"
#include "GResString.h"
#include "GcPanel.h"
#include "GcSimple.h"
#include "GcToolBar.h"
#include "MainForm.h"
#include "ObjectMgr.h"
#include "PlatFocus.h"
#include "Session.h"
#include "ToolMode.h"
#include "ToolModeSrv.h"

namespace {

// Returns null and adds nothing when the panel or the form is missing, so the host members filled
// from it can stay null and are tested before use.
GcForm* hostForm(GcContainer* panel, TForm* form, int titleId, bool visible)
{
    if (!panel || !form)
        return nullptr;
    const GString title = LoadRStr(titleId);
    form->SetCaption(title.c_str());
    // The main window deletes its hosts itself, so the panel does not own them.
    auto* host = new GcForm(nullptr, form);
    host->setText(title);
    host->setVisible(visible);
    panel->add(host);
    return host;
}

}  // namespace

bool TMainForm::finishStartup()
{
    Core& core = *theCore;
    // Selects the tool the service already holds, passing true where a button click passes false.
    if (core.toolModeSrv)
        if (ToolMode* tool = core.toolModeSrv->current(false))
            core.selectToolMode(int(tool->id()), true);
    objectManagerForm = hostForm(toolWinPanel, core.objectManager, 49855, false);
    brushForm = hostForm(toolWinPanel, core.brushDialog, 49891, false);
    picBrowserForm = hostForm(southPanel, core.pictureBrowser, 50278, true);
    effectBrowserForm = hostForm(southPanel, core.effectBrowser, 49424, false);
    if (southPanel && statusBar) {
        southPanel->add(statusBar);
        statusBar->createBars();
    }
    if (theConfig.showNewsCenter)
        createNewsFeed();
    rootPanel->setLayoutEnabled(true);
    startFinished = true;
    SetFocus();
    auto* defaults = new GH::DefaultSession;
    // These are the control ids of the three hosts made invisible above: 37 effect browser, 35
    // object manager, 34 brush window. The session's record therefore matches the screen from the
    // start.
    for (int id : {37, 35, 34})
        defaults->setControlState(GH::ControlID(id), false);
    // A push that fails leaves the session with this method, which must then delete it.
    if (!core.sessionSrv || !core.sessionSrv->push(defaults)) {
        delete defaults;
        return false;
    }
    return true;
}
