// Command state by ControlID: the table, the update of the main window's
// tool bars, buttons, panels and menus from the session stack, and the
// top-level menu handlers that set the items' states as a menu opens.

#include "CommandState.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>

#include "ColorChooser.h"
#include "Core.h"
#include "Effect.h"
#include "EffectParameterDlg.h"
#include "EffectSrv.h"
#include "GResString.h"
#include "GcButton.h"
#include "GcPanel.h"
#include "GcSimple.h"
#include "GcToolBar.h"
#include "Layer.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "Session.h"
#include "ToolParamsTb.h"
#include "Tutor.h"
#include "UserLogSrv.h"

namespace cmdstate {

namespace {

using K = ControlKind;

// E and V are the same value; only the column tells them apart. The first flag of a row stands for
// enabled, the second for visible.
constexpr bool E = true;   // the enabled answer is applied
constexpr bool V = true;   // the visible answer is applied
constexpr bool N = false;  // not applied

// One row per control: id, kind, name, enabled flag, visible flag. Names are matched as strings,
// those of Component rows against the list in componentNamed and those of MenuItem rows against
// the form's components; the kinds with an empty name have their own branch in readControl.
// enableItems works from these rows, but updateControlStates names the other controls and their
// ids itself, so a new component needs a row here, an entry in componentNamed and a call there.
// The ids have gaps, for example 5, 6 and 58 to 60.
const std::vector<ControlRow> kTable = {
    {0, K::Component, "newButton", E, N},
    {1, K::Component, "openButton", E, N},
    {2, K::Component, "fileBrowserButton", E, N},
    {3, K::Component, "saveButton", E, N},
    {4, K::Component, "printButton", E, N},
    {7, K::Component, "picBrowserButton", E, N},
    {8, K::Component, "layerWinButton", E, N},
    {9, K::Component, "moverButton", E, N},
    {10, K::Component, "zoomButton", E, N},
    {11, K::Component, "selRectButton", E, N},
    {12, K::Component, "selLassoButton", E, N},
    {13, K::Component, "selPaintButton", E, N},
    {14, K::Component, "magicWandButton", E, N},
    {15, K::Component, "cropButton", E, N},
    {16, K::Component, "horizonButton", E, N},
    {17, K::Component, "textButton", E, N},
    {18, K::Component, "redEyesButton", E, N},
    {19, K::Component, "smoothButton", E, N},
    {20, K::Component, "sharpenButton", E, N},
    {21, K::Component, "cloneButton", E, N},
    {22, K::Component, "floodFillButton", E, N},
    {23, K::Component, "gradientButton", E, N},
    {24, K::Component, "paintButton", E, N},
    {25, K::Component, "penButton", E, N},
    {26, K::Component, "pipetteButton", E, N},
    {27, K::Component, "colorChooser", E, N},
    {28, K::Component, "warpButton", E, N},
    {29, K::Component, "toolsToolBar", E, V},
    {30, K::Component, "oneClickToolBar", E, N},
    {31, K::Component, "effectsToolBar", E, V},
    {32, K::Component, "zoomToolBar", E, V},
    {33, K::Component, "toolParamsBar", E, V},
    {34, K::Component, "brushForm", N, V},
    {35, K::Component, "objectManagerForm", E, V},
    {36, K::Component, "effectParamPanel", N, V},
    {37, K::Component, "effectBrowserForm", N, V},
    {38, K::Component, "picBrowserForm", E, V},
    {39, K::Component, "statusBar", N, V},
    {40, K::Component, "tutor", N, V},
    {41, K::ImageBrowser, "", N, V},
    {42, K::MenuItem, "FileNewItem", E, N},
    {43, K::MenuItem, "FileOpenItem", E, N},
    {44, K::MenuItem, "SearchImageMI", E, N},
    {45, K::MenuItem, "MRUFilesMI", E, N},
    {46, K::MenuItem, "PicMergeItem", E, N},
    {47, K::MenuItem, "FileCloseItem", E, N},
    {48, K::MenuItem, "FileSaveItem", E, N},
    {49, K::MenuItem, "FileSaveAsItem", E, N},
    {50, K::MenuItem, "JPEGWizardItem", E, N},
    {51, K::MenuItem, "FileCaptureItem", E, N},
    {52, K::MenuItem, "TWAINItem", E, N},
    {53, K::MenuItem, "BatchItem", E, N},
    {54, K::MenuItem, "PrintItem", E, N},
    {55, K::MenuItem, "LayoutPrintItem", E, N},
    {56, K::MenuItem, "PrefsItem", E, N},
    {57, K::MenuItem, "FileExitItem", E, N},
    {61, K::MenuItem, "CutItem", E, N},
    {62, K::MenuItem, "CopyItem", E, N},
    {63, K::MenuItem, "PasteMenu", E, N},
    {64, K::MenuItem, "PicRotFlipItem", E, N},
    {65, K::MenuItem, "CropToMaskItem", E, N},
    {66, K::MenuItem, "PicResizeItem", E, N},
    {67, K::MenuItem, "PageSizeItem", E, N},
    {68, K::MenuItem, "PicWallpaperItem", E, N},
    {69, K::MenuItem, "AutoContrastMI", E, N},
    {70, K::MenuItem, "AutoColorMI", E, N},
    {71, K::MenuItem, "HistogramItem", E, N},
    {72, K::MenuItem, "PicInfoItem", E, N},
    {73, K::MenuItem, "ObjCreateItem", E, N},
    {74, K::MenuItem, "MaskToObjItem", E, N},
    {75, K::MenuItem, "PicToObjItem", E, N},
    {76, K::MenuItem, "DuplObjItem", E, N},
    {77, K::MenuItem, "DelObjItem", E, N},
    {78, K::MenuItem, "ObjOrderItem", E, N},
    {79, K::MenuItem, "MergeObjItem", E, N},
    {80, K::MenuItem, "MergeAllObjItem", E, N},
    {81, K::MenuItem, "ObjRotItem", E, N},
    {82, K::MenuItem, "ObjFlipItem", E, N},
    {83, K::MenuItem, "ObjSkewItem", E, N},
    {84, K::MenuItem, "ObjVignetteItem", E, N},
    {85, K::MenuItem, "ObjShadowItem", E, N},
    {86, K::MenuItem, "SelectAllMI", E, N},
    {87, K::MenuItem, "DelMaskItem", E, N},
    {88, K::MenuItem, "MaskInvertItem", E, N},
    {89, K::MenuItem, "MaskOfObjItem", E, N},
    {90, K::MenuItem, "MaskMaxItem", E, N},
    {91, K::MenuItem, "MaskMinItem", E, N},
    {92, K::MenuItem, "MaskVignetteItem", E, N},
    {93, K::MenuItem, "MaskLoadItem", E, N},
    {94, K::MenuItem, "MaskSaveItem", E, N},
    {95, K::EffectsFirst, "", E, N},
    {96, K::EffectsRest, "", E, N},
    {97, K::PluginMenu, "", E, N},
    {98, K::MenuItem, "ZoomInItem", E, N},
    {99, K::MenuItem, "ZoomOutItem", E, N},
    {100, K::MenuItem, "AdaptWindowSizeMI", E, N},
    {101, K::MenuItem, "ViewAllItem", E, N},
    {102, K::MenuItem, "Zoom100MI", E, N},
    {103, K::MenuItem, "FullScreenItem", E, N},
    {104, K::MenuItem, "PicWinsMI", E, N},
    {105, K::MenuItem, "ArrangeWindowsMI", E, N},
    {106, K::MenuItem, "BrowserItem", E, N},
    {107, K::MenuItem, "ToolsToolBarMI", E, N},
    {108, K::MenuItem, "ToolParamsMI", E, N},
    {109, K::MenuItem, "StandardToolBarMI", E, N},
    {110, K::MenuItem, "OneClickToolBarMI", E, N},
    {111, K::MenuItem, "EffectsToolBarMI", E, N},
    {112, K::MenuItem, "ZoomToolBarMI", E, N},
    {113, K::MenuItem, "EffectTwMI", E, N},
    {114, K::MenuItem, "ObjectManagerTwMI", E, N},
    {115, K::MenuItem, "BrushTwMI", E, N},
    {116, K::MenuItem, "PicBrowserTwMI", E, N},
    {117, K::MenuItem, "EffectBrowserTwMI", E, N},
    {118, K::MenuItem, "StatusBarMI", E, N},
    {119, K::TasksFirst, "", E, N},
    {120, K::TasksRest, "", E, N},
    {121, K::MenuItem, "AutoUpdateMI", E, N},
    {123, K::ChildButtons, "", N, V},
    {124, K::OwnShortcuts, "", E, N},
    {125, K::UndoRedo, "", E, N},
};

// Folds one control's state into an id's: -1 none yet, 2 disagreeing.
void fold(int& state, bool value)
{
    // v is only 0 or 1, so a state of 2 never matches again and stays: true, true, false, true
    // gives 1, 1, 2, 2.
    const int v = value ? 1 : 0;
    state = state == -1 ? v : state == v ? v : 2;
}

}  // namespace

const std::vector<ControlRow>& controlTable()
{
    return kTable;
}

// Null for an id without a row, such as 58. The pointer leads into the constant table and stays
// valid while the program runs.
const ControlRow* findControl(int id)
{
    for (const ControlRow& row : kTable)
        if (row.id == id)
            return &row;
    return nullptr;
}

// -1 and 2 are nonzero too, so both must be tested before the plain yes or no.
std::string readbackText(int state)
{
    return state == -1 ? "-" : state == 2 ? "mixed" : state ? "1" : "0";
}

}  // namespace cmdstate

namespace {

using cmdstate::ControlKind;

GH::SessionSrv& sessions()
{
    return GH::SessionSrv::current();
}

// Asks the current session service afresh on each call; nothing is cached here. The table's
// numbers are cast straight to ControlID, so they must equal the values of that enumeration.
bool enabled(int id)
{
    return sessions().isEnabled(GH::ControlID(id));
}

bool visible(int id)
{
    return sessions().isVisible(GH::ControlID(id));
}

// A component the main window does not have is skipped, so callers may pass a null member.
void applyEnabled(GcComponent* c, int id)
{
    if (c)
        c->setEnabled(enabled(id));
}

void applyVisible(GcComponent* c, int id)
{
    if (c)
        c->setVisible(visible(id));
}

// Missing and hidden components count as 0, so that the sum in step 11 of the update holds only
// the panels that take up room.
int heightIfVisible(GcComponent* c)
{
    return c && c->isVisible() ? c->getHeight() : 0;
}

// The main window's component members by their names in the table.
GcComponent* componentNamed(TMainForm& f, const char* name)
{
    // Built on each call so that it holds the members' present values; a static list would keep
    // the pointers of the first call. A null result means either an unknown name or a member that
    // is null now.
    const struct {
        const char* name;
        GcComponent* component;
    } members[] = {
        {"newButton", f.newButton},
        {"openButton", f.openButton},
        {"fileBrowserButton", f.fileBrowserButton},
        {"saveButton", f.saveButton},
        {"printButton", f.printButton},
        {"picBrowserButton", f.picBrowserButton},
        {"layerWinButton", f.layerWinButton},
        {"moverButton", f.moverButton},
        {"zoomButton", f.zoomButton},
        {"selRectButton", f.selRectButton},
        {"selLassoButton", f.selLassoButton},
        {"selPaintButton", f.selPaintButton},
        {"magicWandButton", f.magicWandButton},
        {"cropButton", f.cropButton},
        {"horizonButton", f.horizonButton},
        {"textButton", f.textButton},
        {"redEyesButton", f.redEyesButton},
        {"smoothButton", f.smoothButton},
        {"sharpenButton", f.sharpenButton},
        {"cloneButton", f.cloneButton},
        {"floodFillButton", f.floodFillButton},
        {"gradientButton", f.gradientButton},
        {"paintButton", f.paintButton},
        {"penButton", f.penButton},
        {"pipetteButton", f.pipetteButton},
        {"colorChooser", f.colorChooser},
        {"warpButton", f.warpButton},
        {"toolsToolBar", f.toolsToolBar},
        {"oneClickToolBar", f.oneClickToolBar},
        {"effectsToolBar", f.effectsToolBar},
        {"zoomToolBar", f.zoomToolBar},
        {"toolParamsBar", f.toolParamsBar},
        {"brushForm", f.brushForm},
        {"objectManagerForm", f.objectManagerForm},
        {"effectParamPanel", f.effectParamPanel},
        {"effectBrowserForm", f.effectBrowserForm},
        {"picBrowserForm", f.picBrowserForm},
        {"statusBar", f.statusBar},
        {"tutor", f.tutor},
    };
    for (const auto& m : members)
        if (std::strcmp(m.name, name) == 0)
            return m.component;
    return nullptr;
}

TMenuItem* menuItem(TMainForm& f, const char* name)
{
    // The cast gives null for a name that is not found and for a component that is no menu item;
    // callers test for both at once.
    return dynamic_cast<TMenuItem*>(f.FindComponent(name));
}

// The items of a top-level menu: in the bar's popup once the bar took them,
// under the top-level item before.
TMenuItem* menuRoot(TMainForm& f, const char* topLevel)
{
    TMenuItem* item = menuItem(f, topLevel);
    if (!item)
        return nullptr;
    TMenuItem* popup = f.menuBarPopupOf(item);
    return popup ? popup : item;
}

// Both ends of the range count. Ids without a row, rows of another kind and items the form does
// not have are passed over, so a range may span gaps.
void enableItems(TMainForm& f, int first, int last)
{
    for (const cmdstate::ControlRow& row : cmdstate::controlTable())
        if (row.id >= first && row.id <= last && row.kind == ControlKind::MenuItem)
            if (TMenuItem* item = menuItem(f, row.name))
                item->SetEnabled(enabled(row.id));
}

// Does nothing while the core or its log service is missing, so a command works without them.
void count(const char* name)
{
    if (theCore && theCore->userLogSrv)
        theCore->userLogSrv->increment(name);
}

}  // namespace

// Reads what the controls really show, not what the sessions answer, so the two can be compared. A
// state to which no control contributes keeps its initial value.
cmdstate::ControlReadback cmdstate::readControl(TMainForm& f, const ControlRow& row)
{
    ControlReadback r;
    switch (row.kind) {
    case ControlKind::Component:
        if (GcComponent* c = componentNamed(f, row.name)) {
            // Only the states the row marks as applied are read; the other one is not governed by
            // the sessions.
            if (row.enabled)
                fold(r.enabled, c->isEnabled());
            if (row.visible)
                fold(r.visible, c->isVisible());
        }
        break;
    case ControlKind::MenuItem:
        if (TMenuItem* item = menuItem(f, row.name))
            fold(r.enabled, item->GetEnabled());
        break;
    case ControlKind::EffectsFirst:
    case ControlKind::EffectsRest:
    case ControlKind::PluginMenu:
        if (TMenuItem* root = menuRoot(f, "EffectsMI")) {
            for (int i = 0; i < root->GetCount(); ++i) {
                TMenuItem* item = root->GetItem(i);
                const bool plugin = item == f.pluginMenuItem;
                // Splits one menu among three rows. With five items and the plugin menu at index
                // 4, EffectsFirst reads item 0, EffectsRest items 1 to 3 and PluginMenu item 4.
                // The plugin item is left out of the rest because it follows an id of its own and
                // would otherwise turn the result into "mixed".
                const bool mine = row.kind == ControlKind::EffectsFirst  ? i == 0
                                  : row.kind == ControlKind::PluginMenu ? plugin
                                                                        : i > 0 && !plugin;
                if (mine)
                    fold(r.enabled, item->GetEnabled());
            }
        }
        break;
    case ControlKind::TasksFirst:
    case ControlKind::TasksRest:
        // The comparison of two truth values picks item 0 for TasksFirst and the items from 1 on
        // for TasksRest.
        if (TMenuItem* root = menuRoot(f, "TasksMI"))
            for (int i = 0; i < root->GetCount(); ++i)
                if ((i == 0) == (row.kind == ControlKind::TasksFirst))
                    fold(r.enabled, root->GetItem(i)->GetEnabled());
        break;
    case ControlKind::ImageBrowser:
        if (SkinForm* browser = f.imageBrowserWindow())
            fold(r.visible, browser->GetVisible());
        break;
    case ControlKind::ChildButtons:
        // Ids 123 to 125 have no single control; the form's own flags, set by the last update,
        // stand for them.
        fold(r.visible, f.areChildButtonsAllowed());
        break;
    case ControlKind::OwnShortcuts:
        fold(r.enabled, f.hasOwnShortcuts());
        break;
    case ControlKind::UndoRedo:
        fold(r.enabled, f.undoRedoButtonsFollow);
        break;
    }
    return r;
}

// --- the update ---

void TMainForm::updateControlStates(TPicFrame* window, bool closing)
{
    // 1
    if (!startFinished || !rootPanel)
        return;
    // 2
    updateMenus();
    // 3
    if (window)
        pictureWindowShown(window, closing);
    // 4
    if (window && closing) {
        // The closing window still counts here, so a count of 1 means that it is the last. While
        // others stay open the update ends at this point, with the menus already done by step 2.
        if (!framePanel || framePanel->frameCount() != 1)
            return;
        // Must be read before window is set to null below.
        GH::Picture* picture = window->getPicture();
        if (picture && (picture->kind() == 1 || picture->kind() == 2))
            closeTimer.start();
        // From here on the update runs as if no window were open, so step 7 takes the object away
        // from the effect panel. The menus were set in step 2 without closingLastWindow and are
        // therefore set again now that it is true.
        window = nullptr;
        closingLastWindow = true;
        updateMenus();
    }
    // Clears the flag however the function is left, by an exception too, so that closingLastWindow
    // holds for this one update only. The early returns above come before the flag is set.
    struct ClosingReset {
        bool& flag;
        ~ClosingReset() { flag = false; }
    } reset{closingLastWindow};

    // 5
    applyEnabled(newButton, 0);
    applyEnabled(openButton, 1);
    applyEnabled(fileBrowserButton, 2);
    applyEnabled(saveButton, 3);
    applyEnabled(printButton, 4);
    applyEnabled(picBrowserButton, 7);
    applyEnabled(layerWinButton, 8);
    applyEnabled(oneClickToolBar, 30);
    applyEnabled(effectsToolBar, 31);
    applyEnabled(warpButton, 28);
    applyEnabled(zoomToolBar, 32);
    applyEnabled(toolsToolBar, 29);
    // Kept in a member because readControl reports it for id 125. When the answer is no, this
    // update leaves the undo and redo buttons alone.
    undoRedoButtonsFollow = enabled(125);
    if (undoRedoButtonsFollow)
        updateUndoRedoButtons();
    // The order is fixed by the ids: entry i gets id 9 + i, from moverButton with 9 to
    // pipetteButton with 17 + 9 = 26. A button added or moved here without the matching id would
    // shift the states of those after it.
    GcComponent* const toolButtons[] = {moverButton,   zoomButton,    selRectButton, selLassoButton, selPaintButton,
                                        magicWandButton, cropButton,  horizonButton, textButton,     redEyesButton,
                                        smoothButton,  sharpenButton, cloneButton,   floodFillButton, gradientButton,
                                        paintButton,   penButton,     pipetteButton};
    for (int i = 0; i < 18; ++i)
        applyEnabled(toolButtons[i], 9 + i);
    applyEnabled(colorChooser, 27);
    applyEnabled(objectManagerForm, 35);
    applyEnabled(picBrowserForm, 38);
    applyEnabled(toolParamsBar, 33);

    // 6
    rootPanel->setLayoutEnabled(false);

    // 7
    if (effectParamPanel) {
        // Without a window or picture the panel gets null, so it does not keep a layer of a
        // picture that is going away.
        GH::Picture* picture = window ? window->getPicture() : nullptr;
        effectParamPanel->setObject(picture ? picture->activeLayerOrBackground() : nullptr);
    }

    // 8
    applyVisible(toolsToolBar, 29);
    // The visibility changes of step 8 all fall between switching the root panel's layout off and
    // on again. Put new ones here too, and do not return in between, or the layout stays off.
    applyVisible(effectsToolBar, 31);
    applyVisible(zoomToolBar, 32);
    applyVisible(toolParamsBar, 33);
    applyVisible(brushForm, 34);
    applyVisible(objectManagerForm, 35);
    applyVisible(effectParamPanel, 36);
    applyVisible(effectBrowserForm, 37);
    applyVisible(picBrowserForm, 38);
    applyVisible(statusBar, 39);
    applyVisible(tutor, 40);
    if (SkinForm* browser = imageBrowserWindow()) {
        const bool shown = visible(41);
        browser->setVisible(shown);
        // Hiding the browser is also entered in the default session under id 41; showing it enters
        // nothing. A default session of another class is left alone.
        if (!shown)
            if (auto* defaults = dynamic_cast<GH::DefaultSession*>(sessions().defaultSession()))
                defaults->setControlState(41, false);
    }

    // 9
    rootPanel->setLayoutEnabled(true);

    // 10
    setChildButtonsAllowed(visible(123));
    // The form keeps this and the child button permission itself; readControl gets both back from
    // the form.
    setOwnShortcuts(enabled(124));

    // 11
    const int tools = heightIfVisible(objectManagerForm) + heightIfVisible(brushForm) + heightIfVisible(effectParamPanel);
    // The three panels count together, the tool bar alone, and the larger need wins: panels of 300
    // and 200 with a tool bar of 420 need 500. This has to follow step 8, which decides what is
    // visible, and step 9, which turns the layout on again.
    const int needed = std::max(tools, toolsToolBar ? toolsToolBar->getPreferredSize().height : 0);
    // With 500 needed and a frame panel 450 high, the picture browser's own menu command is run as
    // if clicked. The visibility test keeps it from running when the browser is already hidden.
    if (framePanel && needed > framePanel->getHeight() && picBrowserForm && picBrowserForm->isVisible())
        PicBrowserTwMIClick(this);
}

// Calls the same handlers that run when a menu opens, so the items' states are also right while
// the menus are closed. These handlers ignore their sender.
void TMainForm::updateMenus()
{
    FileMIClick(this);
    EditMIClick(this);
    PictureMIClick(this);
    LayerMIClick(this);
    SelectionMIClick(this);
    EffectsMIClick(this);
    ViewMIClick(this);
    WindowsMIClick(this);
    TasksMIClick(this);
    HelpMIClick(this);
}

// --- the top-level menus ---

void TMainForm::FileMIClick(TObject*)
{
    // The range takes in the File rows of the table. An item added to this menu needs a row with
    // an id inside it, or its state is not set here; the same goes for the other menus below.
    enableItems(*this, 42, 57);
}

void TMainForm::EditMIClick(TObject*)
{
    // Undo and redo have no rows in the table and are handled on their own below.
    enableItems(*this, 61, 63);
    TMenuItem* undo = menuItem(*this, "UndoItem");
    TMenuItem* redo = menuItem(*this, "RedoItem");
    if (!undo || !redo)
        return;
    // The picture's history decides, whatever the sessions say.
    GH::Picture* picture = commandPicture();
    // Without a picture both items are disabled.
    undo->SetEnabled(picture && picture->canUndo());
    redo->SetEnabled(picture && picture->canRedo());
    undo->SetCaption(undoCaption(picture).c_str());
    redo->SetCaption(redoCaption(picture).c_str());
}

void TMainForm::PictureMIClick(TObject*)
{
    enableItems(*this, 64, 72);
}

void TMainForm::LayerMIClick(TObject*)
{
    enableItems(*this, 73, 85);
}

void TMainForm::SelectionMIClick(TObject*)
{
    enableItems(*this, 86, 94);
}

void TMainForm::EffectsMIClick(TObject*)
{
    TMenuItem* root = menuRoot(*this, "EffectsMI");
    // An empty menu has no item 0 to fetch.
    if (!root || root->GetCount() == 0)
        return;
    TMenuItem* first = root->GetItem(0);
    // 100 stands for "no effect used yet"; a missing core is treated the same way.
    const EffectId last = theCore ? theCore->lastEffectId : EffectId(100);
    if (last == 100) {
        // With nothing to repeat, the item shows a fixed text and stays disabled whatever the
        // sessions answer for id 95.
        first->SetCaption(LoadRStr(50336).c_str());
        first->SetEnabled(false);
    } else {
        GString name;
        if (theCore && theCore->effectSrv) {
            // The effect is created only to ask for its name and is destroyed at the end of this
            // block. If it cannot be created, the name stays empty.
            std::unique_ptr<GH::Effect> effect(theCore->effectSrv->createEffect(last, -1));
            if (effect)
                name = effect->name();
        }
        first->SetCaption(name.c_str());
        first->SetEnabled(enabled(95));
    }
    // Covers every item after the first, the plugin menu included if it stands in this menu. That
    // is why the plugin item gets its own answer only at the end of the function; the other way
    // round, id 96 would overwrite id 97.
    for (int i = 1; i < root->GetCount(); ++i)
        root->GetItem(i)->SetEnabled(enabled(96));

    // Stays 100 when there is no picture, no layer or no effect on the layer.
    int current = 100;
    if (GH::Picture* picture = commandPicture())
        if (GH::Layer* layer = picture->activeLayerOrBackground())
            if (GH::Effect* effect = layer->effect())
                current = effect->id();
    // A positive effectEndIndex is the first index no longer searched, cut to the item count so
    // that GetItem stays in range. With 9 and twelve items the loop visits 2 to 8; with 0 or less
    // it goes to the end of the menu.
    const int end = effectEndIndex > 0 ? std::min(effectEndIndex, root->GetCount()) : root->GetCount();
    for (int i = 2; i < end; ++i)
        checkCurrentEffect(root->GetItem(i), current);
    if (pluginMenuItem)
        pluginMenuItem->SetEnabled(enabled(97));
}

// Walks the whole submenu tree and sets each item below the given one, so the check of an earlier
// effect disappears. The given item itself is not touched.
void TMainForm::checkCurrentEffect(TMenuItem* item, int effectId)
{
    for (int i = 0; i < item->GetCount(); ++i) {
        TMenuItem* child = item->GetItem(i);
        checkCurrentEffect(child, effectId);
        // Only items without children can be checked; submenus are unchecked. Just the low byte of
        // the tag is compared, so a tag of 261 (256 + 5) matches effect 5.
        child->SetChecked(child->GetCount() == 0 && uint8_t(child->GetTag()) == uint8_t(effectId));
    }
}

void TMainForm::ViewMIClick(TObject*)
{
    enableItems(*this, 98, 103);
    // Without the core the item is shown unchecked.
    if (TMenuItem* adapt = menuItem(*this, "AdaptWindowSizeMI"))
        adapt->SetChecked(theCore && theCore->adaptWindowSize.get());
}

namespace {

// A caption shows "&" as the next letter's mark; a title shows it as is.
GString literalCaption(const GString& text)
{
    std::string out;
    for (const char* p = text.c_str(); *p; ++p) {
        // Doubling the sign makes the menu show it: "Black & White" becomes "Black && White". A
        // single one would vanish and underline the character after it.
        if (*p == '&')
            out += '&';
        out += *p;
    }
    return GString(out.c_str());
}

// The check mark follows what the component shows now, not the session's answer; a missing
// component counts as hidden.
void check(TMainForm& f, const char* item, GcComponent* component)
{
    if (TMenuItem* i = menuItem(f, item))
        i->SetChecked(component && component->isVisible());
}

}  // namespace

void TMainForm::WindowsMIClick(TObject*)
{
    // Sets the enabled states only; the window list and the check marks below are made separately.
    enableItems(*this, 104, 118);
    // The activation of a listed window runs this again from inside the
    // item's click: its item must live on until the click returns.
    TMenuItem* list = m_inPicWinItemClick ? nullptr : menuItem(*this, "PicWinsMI");
    // Null also while one of the list's own items is being clicked; the old list then stays, and
    // so do the frames its tags refer to.
    if (list) {
        // The items and m_picWinItems must be emptied and filled together, since the tags of the
        // items are positions in that vector.
        list->Clear();
        m_picWinItems.clear();
        if (framePanel) {
            int tag = 0;
            for (TPicFrame* frame : framePanel->frames()) {
                auto* item = new TMenuItem(list);
                GH::Picture* picture = frame->getPicture();
                item->SetCaption(literalCaption(picture ? picture->title() : GString()).c_str());
                // Tags start at 1: the third window gets tag 3 and lies at index 2 of
                // m_picWinItems. PicWinItemClick subtracts the 1 again, so an item with tag 0 is
                // refused there.
                item->SetTag(++tag);
                item->OnClick = TNotifyEvent(this, &TMainForm::PicWinItemClick);
                item->SetChecked(frame == framePanel->activeFrame());
                list->Add(item);
                m_picWinItems.push_back(frame);
            }
        }
    }
    if (TMenuItem* browser = menuItem(*this, "BrowserItem")) {
        // The image browser is a window of its own and no GcComponent, so check cannot serve it.
        // Without a window the item is unchecked.
        SkinForm* window = imageBrowserWindow();
        browser->SetChecked(window && window->GetVisible());
    }
    check(*this, "ToolsToolBarMI", toolsToolBar);
    check(*this, "ToolParamsMI", toolParamsBar);
    check(*this, "StandardToolBarMI", standardToolBar);
    check(*this, "OneClickToolBarMI", oneClickToolBar);
    check(*this, "EffectsToolBarMI", effectsToolBar);
    check(*this, "ZoomToolBarMI", zoomToolBar);
    check(*this, "EffectTwMI", effectParamPanel);
    check(*this, "ObjectManagerTwMI", objectManagerForm);
    check(*this, "BrushTwMI", brushForm);
    check(*this, "PicBrowserTwMI", picBrowserForm);
    check(*this, "EffectBrowserTwMI", effectBrowserForm);
    check(*this, "StatusBarMI", statusBar);
}

void TMainForm::PicWinItemClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    // -1 for a sender that is no menu item; the range test below then refuses it.
    const int index = item ? item->GetTag() - 1 : -1;
    // The tag numbers the list as it was built; the window may have closed
    // since.
    if (framePanel && index >= 0 && index < int(m_picWinItems.size())) {
        // This pointer may belong to a window that no longer exists. It is only compared with the
        // open frames, and used only after one of them matches.
        TPicFrame* frame = m_picWinItems[std::size_t(index)];
        for (TPicFrame* open : framePanel->frames())
            if (open == frame) {
                // Activating a window can lead back into WindowsMIClick, which would clear the
                // list and with it the item whose click is still running. The flag must be down
                // again before the next update, or the list would no longer be rebuilt.
                m_inPicWinItemClick = true;
                framePanel->activate(frame);
                m_inPicWinItemClick = false;
                // Leaves the loop at once, so that the frame list is not walked any further after
                // the activation.
                break;
            }
    }
    // Counts the click even when the window is no longer open.
    count("WinBringToFront");
}

void TMainForm::TasksMIClick(TObject*)
{
    TMenuItem* root = menuRoot(*this, "TasksMI");
    if (!root)
        return;
    // The first task has an id of its own and the others share one, the same split by which
    // readControl reads them back.
    for (int i = 0; i < root->GetCount(); ++i)
        root->GetItem(i)->SetEnabled(enabled(i == 0 ? 119 : 120));
}

void TMainForm::HelpMIClick(TObject*)
{
    // A range of a single id: in this menu only the update item follows the sessions.
    enableItems(*this, 121, 121);
}
