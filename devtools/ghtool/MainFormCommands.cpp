// ghtool mainform: the main window built over a core for a program folder,
// as the program start builds it (without the start completion), dumped as
// text: its component tree, tool bars, buttons, cursors, menus, the mask
// dialogs, its members, the configuration block and the display gamma
// tables; with --close it closes through the skinned frame so that the
// settings are written, and names each deletion of the take-down in order.

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "AppRun.h"
#include "BrushDialog.h"
#include "ColorChooser.h"
#include "Config.h"
#include "Core.h"
#include "CoreRun.h"
#include "DisplayGamma.h"
#include "GModule.h"
#include "GMouseCursor.h"
#include "GSkin.h"
#include "GcButton.h"
#include "GcComboBox.h"
#include "GcPanel.h"
#include "GcToolBar.h"
#include "GcTrackBar.h"
#include "GhTool.h"
#include "Gradients.h"
#include "MainForm.h"
#include "MainFormMenu.h"
#include "EffectParameterDlg.h"
#include "GcSimple.h"
#include "ObjectMgr.h"
#include "Promotion.h"
#include "ToolParamsTb.h"
#include "Tutor.h"
#include "PlatMessage.h"
#include "PlatResource.h"
#include "PlatSystem.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "VclApplication.h"

namespace ghtool {
namespace {

// Builds the real main window over a core, prints its state as text lines and takes everything
// down again. cmdMainForm does the set-up and calls one dump function for each requested kind. The
// print and lookup functions at the end offer the same dumps to other commands for a form that
// already exists. Components are known by address: a Names table, filled from the form's members,
// turns pointers into member names for all dumps. Set-up and take-down work on shared globals such
// as theCore, theConfig and the skin form environment, so their order matters.
std::string className(const void* object, const std::type_info& type)
{
    if (!object)
        return "none";
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : type.name();
    std::free(name);
    return text;
}

// The main window's members that are components, by name.
struct Names {
    // The pointers are borrowed from the form, so a table must not be used after the form or one
    // of its components is gone.
    std::vector<std::pair<const GcComponent*, std::string>> entries;
    void add(const GcComponent* c, const char* name)
    {
        // Members that were not created are left out, so a null pointer can never be found under a
        // name.
        if (c)
            entries.emplace_back(c, name);
    }
    // Searches in the order of adding, and the first match wins. A component that is not a listed
    // member, and also null, gives a question mark.
    std::string of(const GcComponent* c) const
    {
        for (const auto& e : entries)
            if (e.first == c)
                return e.second;
        return "?";
    }
};

// One list of member names that memberNames expands with a macro of its own. A component added to
// the form prints as a question mark in the dumps until it is listed here.
#define GH_MEMBER_COMPONENTS(X)                                                                             \
    X(rootPanel) X(northPanel) X(southPanel) X(mainToolBarPanel) X(toolParamsBar) X(toolsPanel)            \
    X(toolWinPanel) X(statusBar) X(effectParamPanel) X(tutor) X(framePanel) X(zoomTrackBar) X(zoomComboBox) \
    X(zoom100Button) X(zoomFitButton) X(newButton) X(openButton) X(fileBrowserButton) X(saveButton)         \
    X(printButton) X(undoButton) X(redoButton) X(picBrowserButton) X(layerWinButton) X(oneClickButton)      \
    X(fxBrCtrButton) X(fxGammaButton) X(fxRGBButton) X(autoContrastButton) X(autoColorButton)               \
    X(whiteBalanceButton) X(warpButton) X(viredevButton) X(fxBrowserButton) X(moverButton) X(zoomButton)    \
    X(selRectButton) X(selLassoButton) X(selPaintButton) X(magicWandButton) X(cropButton) X(horizonButton)  \
    X(textButton) X(redEyesButton) X(smoothButton) X(sharpenButton) X(cloneButton) X(floodFillButton)       \
    X(gradientButton) X(paintButton) X(penButton) X(pipetteButton) X(colorChooser) X(standardToolBar)       \
    X(oneClickToolBar) X(effectsToolBar) X(zoomToolBar) X(toolsToolBar) X(newsFeed) X(promotionDlg)

Names memberNames(const TMainForm& f)
{
    Names n;
// Passes the member and its spelling together: X(tutor) turns into n.add(f.tutor, "tutor").
#define GH_NAME(m) n.add(f.m, #m);
    GH_MEMBER_COMPONENTS(GH_NAME)
#undef GH_NAME
    return n;
}

// Prints a fixed set of members in a fixed order and does not walk the children. The region flag
// of a row decides whether its layout region is printed or a dash.
void dumpTree(const TMainForm& f, const Names& names, bool bounds)
{
    const struct {
        const GcComponent* c;
        const char* name;
        bool region;
    } rows[] = {
        {f.rootPanel, "rootPanel", false},         {f.northPanel, "northPanel", true},
        {f.southPanel, "southPanel", true},        {f.mainToolBarPanel, "mainToolBarPanel", false},
        {f.toolParamsBar, "toolParamsBar", false}, {f.toolsPanel, "toolsPanel", true},
        {f.toolWinPanel, "toolWinPanel", true},    {f.statusBar, "statusBar", false},
        {f.effectParamPanel, "effectParamPanel", false}, {f.tutor, "tutor", true},
        {f.framePanel, "framePanel", true},
    };
    for (const auto& r : rows) {
        // A member that does not exist yields no line at all, rather than a line with empty
        // values.
        if (!r.c)
            continue;
        const GcContainer* parent = r.c->getParent();
        // Only rootPanel may lack a parent and be reported as "form"; another component without a
        // parent prints "none". A parent that has no member name prints as a question mark.
        const std::string parentName = parent ? names.of(parent) : r.c == f.rootPanel ? "form" : "none";
        // The typeid is taken from the object, not the pointer, so the line shows the class that
        // was really created and not the declared type of the member.
        std::printf("component %s %s parent=%s region=%s visible=%d text=%s", r.name,
                    className(r.c, typeid(*r.c)).c_str(), parentName.c_str(),
                    r.region ? std::to_string(int(r.c->getLayoutRegion())).c_str() : "-", r.c->isVisible() ? 1 : 0,
                    appRunQuoted(r.c->getText().c_str()).c_str());
        if (bounds)
            std::printf(" bounds=%d,%d,%d,%d", r.c->getLeft(), r.c->getTop(), r.c->getWidth(), r.c->getHeight());
        std::printf("\n");
    }
}

// Tells skins apart by address, so a skin with equal content but another object counts as "other".
// "none" covers a missing skin as well as a missing core or skin service.
std::string skinSlot(const GSkin* skin)
{
    const SkinSrv* s = theCore ? theCore->skinSrv : nullptr;
    if (!s || !skin)
        return "none";
    if (skin == s->mainTbSkin)
        return "mainTbSkin";
    if (skin == s->toolsTbSkin)
        return "toolsTbSkin";
    if (skin == s->mainTbButtonsSkin)
        return "mainTbButtonsSkin";
    if (skin == s->toolsTbButtonsSkin)
        return "toolsTbButtonsSkin";
    return "other";
}

// Keeps the order of the children. An unlisted child still takes its place, so the result may read
// undoButton,?,redoButton.
std::string childList(const GcContainer* c, const Names& names)
{
    std::string out;
    for (const GcComponent* child : c->getChildren()) {
        if (!out.empty())
            out += ',';
        out += names.of(child);
    }
    return out;
}

void dumpToolBars(const TMainForm& f, const Names& names)
{
    // All five tool bars must exist, as each one is dereferenced without a test.
    for (const GcToolBar* bar : {f.standardToolBar, f.oneClickToolBar, f.effectsToolBar, f.zoomToolBar, f.toolsToolBar})
        std::printf("toolbar %s skin=%s text=%s children=%s\n", names.of(bar).c_str(), skinSlot(bar->getSkin()).c_str(),
                    appRunQuoted(bar->getText().c_str()).c_str(), childList(bar, names).c_str());
    // The casts give both entries one type, which the braced list needs in order to be looped
    // over.
    for (const GcContainer* panel : {static_cast<const GcContainer*>(f.mainToolBarPanel),
                                     static_cast<const GcContainer*>(f.toolsPanel)})
        std::printf("panel %s children=%s\n", names.of(panel).c_str(), childList(panel, names).c_str());
}

// The phase set a button shows: the name of the skin's set it holds.
std::string phaseName(const GcButton* b, const char* const* candidates, std::size_t count)
{
    const SkinSrv* s = theCore ? theCore->skinSrv : nullptr;
    if (!s)
        return "-";
    // The main tool bar's skin is searched before the tools skin, so a set found in both is
    // reported from the first. The name is the same either way.
    for (GSkin* skin : {s->mainTbButtonsSkin, s->toolsTbButtonsSkin}) {
        if (!skin)
            continue;
        // Compares the phase set by address. The first half of the test matters: a name the skin
        // lacks gives null, and without the test a button holding no phases would match that name.
        for (std::size_t i = 0; i < count; ++i)
            if (skin->getButtonPhases(candidates[i]) && b->getPhases() == skin->getButtonPhases(candidates[i]))
                return candidates[i];
    }
    return "-";
}

// The names phaseName tries. A button whose set is not listed here prints a dash, so a new button
// set needs an entry.
const char* const kPhaseNames[] = {
    "New",     "Open",      "FileBrowser", "Save",    "Print",     "Undo",     "Redo",         "PicBrowser",
    "LayerWin", "OneClick", "FxBrCtr",     "FxGamma", "FxRGB",     "AutoContrast", "AutoColor", "WhiteBalance",
    "Warp",    "Viredev",   "FxBrowser",   "Mover",   "Zoom",      "SelRect",  "SelLasso",     "SelPaint",
    "MagicWand", "Crop",    "Horizon",     "Text",    "RedEyes",   "Smooth",   "Sharpen",      "Clone",
    "FloodFill", "Gradient", "Paint",      "Pen",     "Pipette",   "Zoom100",  "ZoomFit",      "Color",
};

void dumpButtons(const TMainForm& f, const Names& names)
{
    for (const GcToolBar* bar : {f.standardToolBar, f.oneClickToolBar, f.effectsToolBar, f.zoomToolBar, f.toolsToolBar})
        for (const GcComponent* child : bar->getChildren()) {
            // Track bars and combo boxes have values of their own to print, so they are picked out
            // first and skip the button branch.
            if (auto* tb = dynamic_cast<const GcTrackBar*>(child)) {
                std::printf("trackbar %s size=%dx%d min=%d max=%d pos=%d gradient=%d hint=%s tag=%d\n",
                            names.of(tb).c_str(), tb->getWidth(), tb->getHeight(), tb->getMin(), tb->getMax(),
                            tb->getPosition(), tb->isGradient() ? 1 : 0, appRunQuoted(tb->getHint().c_str()).c_str(),
                            int(tb->tag));
                continue;
            }
            if (auto* cb = dynamic_cast<const GcComboBox*>(child)) {
                std::printf("combo %s size=%dx%d count=%d items=%s hint=%s tag=%d\n", names.of(cb).c_str(),
                            cb->getWidth(), cb->getHeight(), cb->getItemCount(),
                            appRunQuoted(cb->getItemsText().c_str()).c_str(), appRunQuoted(cb->getHint().c_str()).c_str(),
                            int(cb->tag));
                continue;
            }
            // Children of any other class are passed over here, though they still show up in the
            // children list of the tool bar dump.
            auto* b = dynamic_cast<const GcButton*>(child);
            if (!b)
                continue;
            // The colour chooser is asked for its phases directly instead of through the skin
            // lookup. It prints "Color" as soon as it holds any.
            const bool isChooser = b == f.colorChooser;
            std::string phases = isChooser ? std::string(f.colorChooser->phases() ? "Color" : "-")
                                           : phaseName(b, kPhaseNames, std::size(kPhaseNames));
            // The group flag is 1 only for membership in the form's toolButtonGroup. Testing the
            // button's group first keeps a button without a group from matching a form without
            // one.
            std::printf("button %s phases=%s face=%s hint=%s enabled=%d press=%d group=%d tag=%d\n",
                        names.of(b).c_str(), phases.c_str(), b->isCaptionFace() ? "caption" : "phases",
                        appRunQuoted(b->getHint().c_str()).c_str(), b->isEnabled() ? 1 : 0, b->firesOnPress() ? 1 : 0,
                        b->getGroup() && b->getGroup() == f.toolButtonGroup ? 1 : 0, int(b->getTagValue()));
        }
}

void dumpCursors()
{
    const auto& registry = mouseCursorRegistry();
    for (int code = 1; code <= 21; ++code) {
        auto it = registry.find(GMouseCursorIcon(code));
        if (it == registry.end()) {
            std::printf("cursor %d none\n", code);
            continue;
        }
        // Whether a cursor loads is found out by really setting it, so the loop changes the
        // current cursor as it runs.
        std::printf("cursor %d %s loaded=%d\n", code, it->second.c_str(), setMouseCursor(GMouseCursorIcon(code)) ? 1 : 0);
    }
    // Undoes the last cursor set by the loop.
    setMouseCursor(0);
}

// Prints the item and then its children, depth first, with the path growing by one name at each
// level.
void dumpMenuItem(const TMenuItem* item, const std::string& path)
{
    const char* handler = mainMenuHandlerName(item->GetName());
    // An item directly under MoreOptionsMI without a named handler is shown with the handler those
    // items share. A dash remains for items that have neither.
    const bool moreOption = !handler && item->GetParent() && item->GetParent()->GetName() == "MoreOptionsMI";
    std::printf("menu %s caption=%s hint=%s shortcut=%s visible=%d enabled=%d checked=%d tag=%d handler=%s\n",
                path.c_str(), appRunQuoted(item->GetCaption().c_str()).c_str(), appRunQuoted(item->GetHint().c_str()).c_str(),
                appRunQuoted(ShortCutToText(item->GetShortCut()).c_str()).c_str(), item->GetVisible() ? 1 : 0,
                item->GetEnabled() ? 1 : 0, item->GetChecked() ? 1 : 0, item->GetTag(),
                handler ? handler : moreOption ? "moreOptionsItemClick" : "-");
    for (int i = 0; i < item->GetCount(); ++i) {
        const TMenuItem* sub = item->GetItem(i);
        // An unnamed item is called by its position, counted from 0 among all its siblings, so the
        // fourth one becomes #3.
        const std::string name = sub->GetName().IsEmpty() ? "#" + std::to_string(i) : sub->GetName().c_str();
        dumpMenuItem(sub, path + "/" + name);
    }
}

void dumpMenu(const TMainForm& f)
{
    const TMenuItem* root = f.MainMenu1->GetItems();
    // Counts only the top items that are visible, because hidden ones have no place in the bar. If
    // the second of three top items is hidden, the third one belongs to bar item 1, not 2.
    int bar = 0;
    for (int i = 0; i < root->GetCount(); ++i) {
        const TMenuItem* top = root->GetItem(i);
        if (!top->GetVisible())
            continue;
        // After the bar is built the items live in the bar's popups.
        dumpMenuItem(top, top->GetName().c_str());
        // The counter must move on exactly once for each visible top item, hence after the test
        // above. Otherwise the following menus would be printed with the popups of their
        // neighbours.
        const TMenuItem* popup = f.getMenuBarItem(bar++);
        for (int k = 0; k < popup->GetCount(); ++k) {
            const TMenuItem* sub = popup->GetItem(k);
            const std::string name = sub->GetName().IsEmpty() ? "#" + std::to_string(k) : sub->GetName().c_str();
            dumpMenuItem(sub, std::string(top->GetName().c_str()) + "/" + name);
        }
    }
}

void dumpDialogs(const TMainForm& f)
{
    // Both dialogs are read through their common base, so one loop can print the options they
    // share.
    for (const TOpenDialog* d : {static_cast<const TOpenDialog*>(f.MaskLoadDlg), static_cast<const TOpenDialog*>(f.MaskSaveDlg)}) {
        std::printf("dialog %s title=%s filter=%s index=%d", d->GetName().c_str(), appRunQuoted(d->GetTitle().c_str()).c_str(),
                    appRunQuoted(d->GetFilter().c_str()).c_str(), d->GetFilterIndex());
        const TOpenOptions o = d->GetOptions();
        std::printf(" hidereadonly=%d mustexist=%d sizing=%d\n", o.Contains(ofHideReadOnly) ? 1 : 0,
                    o.Contains(ofFileMustExist) ? 1 : 0, o.Contains(ofEnableSizing) ? 1 : 0);
    }
}

// Prints only whether a pointer is set, as the address itself would differ from run to run.
const char* setOrNone(const void* p)
{
    return p ? "set" : "none";
}

void dumpMembers(TMainForm& f)
{
    std::printf("member saveQuestionHasCancel %d\n", f.saveQuestionHasCancel ? 1 : 0);
    std::printf("member oldWindowProc %s\n", f.oldWindowProc ? "set" : "none");
// Makes the label from the member's spelling: GH_PTR(tutor) prints "member tutor set" or "member
// tutor none". The calls are mixed with plain lines, so their order here is the order of the
// output.
#define GH_PTR(m) std::printf("member " #m " %s\n", setOrNone(f.m));
    GH_PTR(rootPanel) GH_PTR(framePanel) GH_PTR(promotionDlg)
    std::printf("member help %s\n", appRunQuoted(f.help.helpFile().c_str()).c_str());
    GH_PTR(pluginMenuItem)
    std::printf("member pictureCounter %d\n", f.pictureCounter);
    GH_PTR(northPanel) GH_PTR(southPanel) GH_PTR(mainToolBarPanel) GH_PTR(statusBar) GH_PTR(toolsPanel) GH_PTR(tutor)
    GH_PTR(toolWinPanel) GH_PTR(zoomTrackBar) GH_PTR(zoomComboBox) GH_PTR(zoom100Button) GH_PTR(zoomFitButton)
    GH_PTR(clipboard) GH_PTR(colorChooser) GH_PTR(toolButtonGroup) GH_PTR(newsFeed) GH_PTR(toolParamsBar)
    GH_PTR(objectManagerForm) GH_PTR(brushForm) GH_PTR(effectParamPanel) GH_PTR(effectBrowserForm)
    GH_PTR(picBrowserForm) GH_PTR(twainImport) GH_PTR(effectParamTimer)
#undef GH_PTR
    std::printf("member closeTimer interval=%d running=%d\n", f.closeTimer.interval(), f.closeTimer.isRunning() ? 1 : 0);
    std::printf("member autoShowObjectManager %d\n", f.autoShowObjectManager ? 1 : 0);
    std::printf("member startFinished %d\n", f.startFinished ? 1 : 0);
    std::printf("member windowState %d\n", int(f.getWindowState()));
    std::printf("member bounds %d,%d,%d,%d\n", f.GetLeft(), f.GetTop(), f.GetWidth(), f.GetHeight());
    const GcSizeRange r = f.getSizeRange();
    std::printf("sizerange %d %d %d %d\n", r.minWidth, r.minHeight, r.maxWidth, r.maxHeight);
}

void dumpConfig()
{
    // Reads the global configuration, so the values are those left by the core and the form by the
    // time of the call, not the defaults.
    const Config& c = theConfig;
    // One small printer per kind of value keeps the format uniform: flags as 0 or 1, integers
    // widened to long long, real numbers with six decimals, and text quoted.
    auto b = [](const char* name, bool v) { std::printf("config %s %d\n", name, v ? 1 : 0); };
    auto i = [](const char* name, long long v) { std::printf("config %s %lld\n", name, v); };
    auto d = [](const char* name, double v) { std::printf("config %s %.6f\n", name, v); };
    auto s = [](const char* name, const GString& v) { std::printf("config %s %s\n", name, appRunQuoted(v.c_str()).c_str()); };
    std::printf("config paintColor 0x%08X\n", unsigned(c.paintColor.getARGB()));
    std::printf("config formColor 0x%08X\n", unsigned(c.formColor.getARGB()));
    b("allowUndo", c.undoSettings.allowUndo);
    b("allowRedo", c.undoSettings.allowRedo);
    b("limitSteps", c.undoSettings.stepLimitOn);
    b("limitSize", c.undoSettings.sizeLimitOn);
    i("maxSteps", c.undoSettings.maxSteps);
    i("maxMB", c.undoSettings.maxMB);
    b("twainAvailable", c.twainAvailable);
    b("scannerBusy", c.scannerBusy);
    b("gammaEnabled", c.gammaEnabled);
    d("gammaRed", c.gammaRed);
    d("gammaGreen", c.gammaGreen);
    d("gammaBlue", c.gammaBlue);
    b("keepPaintLayer", c.keepPaintLayer);
    s("loadDir", c.loadDir);
    s("saveDir", c.saveDir);
    s("maskLoadDir", c.maskLoadDir);
    s("maskSaveDir", c.maskSaveDir);
    b("showNewsCenter", c.showNewsCenter);
    b("jpx", c.jpx);
    b("jpxImportDescription", c.jpxImportDescription);
    s("pluginDirs", c.pluginDirs);
    b("pluginSubfolders", c.pluginSubfolders);
    i("pluginType", c.pluginType);
    b("readExif", c.readExif);
    b("autoSize", c.autoSize);
    i("recentFilesNumber", c.recentFilesNumber);
    i("slideshowInterval", c.slideshowInterval);
    i("slideshowDisplay", c.slideshowDisplay);
    b("slideshowLoop", c.slideshowLoop);
    i("rotDlgWidth", c.rotDlgWidth);
    i("rotDlgHeight", c.rotDlgHeight);
    i("mergeDlgWidth", c.mergeDlgWidth);
    i("mergeDlgHeight", c.mergeDlgHeight);
    i("defaultSaveFormat", c.defaultSaveFormat);
    // The current gradient is a pointer into the gradient list and is printed as its index there.
    // If either the list or the gradient is missing, the line shows -1.
    i("currentGradient", c.gradients && c.currentGradient ? c.gradients->indexOf(c.currentGradient) : -1);
}

// The three tables lie one after another in a single array of 768 entries. Entry 10 of blue,
// channel 2, is therefore found at 2 * 256 + 10 = 522.
void dumpGamma()
{
    const char* names[] = {"red", "green", "blue"};
    for (int ch = 0; ch < 3; ++ch) {
        std::printf("gamma %s ", names[ch]);
        for (int i = 0; i < 256; ++i)
            std::printf(i ? ",%d" : "%d", int(GH::displayGammaTables[ch * 256 + i]));
        std::printf("\n");
    }
}

// One of three callbacks that cmdMainForm puts into the skin form environment. It goes through
// theCore at each call, so it returns null once the core is withdrawn, and also for a slot other
// than 1, 2 or 3.
GFormSkin* formSkinOfCore(int slot)
{
    SkinSrv* s = theCore ? theCore->skinSrv : nullptr;
    if (!s)
        return nullptr;
    return slot == 1 ? s->mainSkin : slot == 2 ? s->picWinSkin : slot == 3 ? s->dialogSkin : nullptr;
}

// Reads the global at each call and so follows the main window as it comes and goes.
SkinForm* mainWindowOfCore()
{
    return theMainForm;
}

int formColorOfConfig()
{
    return int(theConfig.formColor.getRGB());
}

// Sets up module, folder, message sink, configuration, core and environment in that order, builds
// the form, dumps it, and closes it on request. Bad arguments and unknown dump kinds are refused
// before any of this starts.
int cmdMainForm(const Args& args)
{
    std::string data, layout, dump;
    bool close = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size())
            data = args[++i];
        else if (args[i] == "--layout" && i + 1 < args.size())
            layout = args[++i];
        else if (args[i] == "--dump" && i + 1 < args.size())
            dump = args[++i];
        else if (args[i] == "--close")
            close = true;
        else
            return usage("mainform");
    }
    long long layoutW = 0, layoutH = 0;
    if (!layout.empty()) {
        const std::vector<std::string> wh = splitText(layout, 'x');
        // The count is tested first, so the two indexes are valid when they are read. 1280x800
        // gives 1280 and 800; each side must lie between 1 and 10000.
        if (wh.size() != 2 || !parseInt(wh[0], layoutW) || !parseInt(wh[1], layoutH) || layoutW < 1 || layoutH < 1 ||
            layoutW > 10000 || layoutH > 10000)
            return usage("mainform");
    }
    std::set<std::string> kinds;
    const std::set<std::string> allKinds = {"tree",   "toolbars", "buttons", "cursors", "menu",
                                            "dialogs", "members", "config",  "gamma"};
    // No --dump means everything. Because the kinds go into a set, repeats collapse, and the
    // output follows the order of the tests further down: gamma,tree still prints the tree first.
    if (dump.empty())
        kinds = allKinds;
    else
        for (const std::string& k : splitText(dump, ',')) {
            if (!allKinds.count(k))
                return fail("no dump kind " + k);
            kinds.insert(k);
        }

    initAppModule(plat::programInstance());
    ProgramFolderForRun folder(data);
    PrintingSink sink;
    // Starts from default settings, so nothing an earlier use left in the global shows up in the
    // dump.
    theConfig = Config();
    auto core = std::make_unique<Core>();
    if (!core->init())
        return fail("the core did not start");
    // The global is set only after a successful start. If the start fails, the unique pointer
    // frees the core and no global refers to it.
    theCore = core.get();
    SkinFormEnv& env = skinFormEnv();
    // A copy of the shared environment, because env is a reference and the three assignments below
    // overwrite the real one.
    const SkinFormEnv savedEnv = env;
    env.formSkin = formSkinOfCore;
    env.mainWindow = mainWindowOfCore;
    env.formColor = formColorOfConfig;

    auto* form = new TMainForm(Application);
    // The tool windows the program start makes without owner.
    core->objectManager = new TObjectManager(nullptr);
    core->brushDialog = new TBrushDialog(nullptr);
    // Called once both tool windows are stored in the core, so that this step can already find
    // them there.
    form->AfterConstruction();
    // Testing the width is enough, since both sides are set together and are at least 1. The
    // window goes to its normal state before it gets bounds, and layout is on before the resize
    // runs.
    if (layoutW) {
        form->setWindowState(SkinForm::StateNormal);
        form->setBounds(0, 0, int(layoutW), int(layoutH));
        form->rootPanel->setLayoutEnabled(true);
        form->Resize();
    }

    // Taken after construction, when the members are set. The table is not used again after the
    // close below, where its pointers would be stale.
    const Names names = memberNames(*form);
    if (kinds.count("tree"))
        dumpTree(*form, names, layoutW != 0);
    if (kinds.count("toolbars"))
        dumpToolBars(*form, names);
    if (kinds.count("buttons"))
        dumpButtons(*form, names);
    if (kinds.count("cursors"))
        dumpCursors();
    if (kinds.count("menu"))
        dumpMenu(*form);
    if (kinds.count("dialogs"))
        dumpDialogs(*form);
    if (kinds.count("members"))
        dumpMembers(*form);
    if (kinds.count("config"))
        dumpConfig();
    if (kinds.count("gamma"))
        dumpGamma();

    int rc = 0;
    if (close) {
        // Set before the close is requested, so deletions made during the close are already named.
        form->deletionTrace = [](const char* name) { std::printf("delete %s\n", name); };
        const bool closed = form->requestClose();
        std::printf("close=%d\n", closed ? 1 : 0);
        // The close frees the form through a posted release.
        Application->ProcessMessages();
        // A surviving window turns the exit code into a failure but does not return, so the
        // take-down below still runs.
        if (theMainForm)
            rc = fail("the main window is still there after its close");
    }
    // Goes through the global and not through form: after a successful close form points to a
    // freed object, while theMainForm is null. Without --close this is where the window is freed.
    if (theMainForm)
        delete theMainForm;
    // The tool windows have no owner, so they are freed by hand, and only after the main form that
    // may host them. Clearing the pointers keeps the core from holding freed windows.
    delete core->brushDialog;
    core->brushDialog = nullptr;
    delete core->objectManager;
    core->objectManager = nullptr;
    // The callbacks are taken out while the core still exists. Then the global is cleared, and the
    // core itself goes last.
    env = savedEnv;
    theCore = nullptr;
    core.reset();
    return rc;
}

const Command kCommands[] = {
    {"mainform", "[--data DIR] [--layout WxH] [--close] [--dump tree,toolbars,buttons,cursors,menu,dialogs,members,config,gamma]",
     "the main window as the program start builds it, dumped; --close closes it and names each deletion", cmdMainForm},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool

// --- the dumps for the other commands ---------------------------------------------

namespace ghtool {

namespace {

// Adds the four hosted forms to the member table. They are kept out of memberNames, so in the tree
// dump of cmdMainForm they have no name.
Names hostNames(const TMainForm& f)
{
    Names n = memberNames(f);
    n.add(f.objectManagerForm, "objectManagerForm");
    n.add(f.brushForm, "brushForm");
    n.add(f.effectBrowserForm, "effectBrowserForm");
    n.add(f.picBrowserForm, "picBrowserForm");
    return n;
}

}  // namespace

// Prints the same rows as the mainform command, then further rows for the hosted forms, the news
// feed and the promotion dialog. The added rows always show their region.
void printMainFormTree(const TMainForm& form, bool bounds)
{
    const Names names = hostNames(form);
    dumpTree(form, names, bounds);
    const struct {
        const GcComponent* c;
        const char* name;
    } rows[] = {{form.objectManagerForm, "objectManagerForm"}, {form.brushForm, "brushForm"},
                {form.effectBrowserForm, "effectBrowserForm"}, {form.picBrowserForm, "picBrowserForm"},
                {form.newsFeed, "newsFeed"},
                {form.promotionDlg, "promotionDlg"}};
    for (const auto& r : rows) {
        if (!r.c)
            continue;
        const GcContainer* parent = r.c->getParent();
        std::printf("component %s %s parent=%s region=%d visible=%d text=%s", r.name,
                    className(r.c, typeid(*r.c)).c_str(), parent ? names.of(parent).c_str() : "none",
                    int(r.c->getLayoutRegion()), r.c->isVisible() ? 1 : 0, appRunQuoted(r.c->getText().c_str()).c_str());
        if (bounds)
            std::printf(" bounds=%d,%d,%d,%d", r.c->getLeft(), r.c->getTop(), r.c->getWidth(), r.c->getHeight());
        // Whether the hosted form's window lies inside the main window.
        if (auto* host = dynamic_cast<const GcForm*>(r.c)) {
            TForm* hosted = host->getForm();
            // Both handles are tested before they are read, because asking a VCL control for its
            // handle creates the window if there is none, and a dump must not do that. IsChild is
            // also true for a window nested several levels deep.
            const bool inside = hosted && hosted->HandleAllocated() && form.HandleAllocated() &&
                                IsChild(const_cast<TMainForm&>(form).GetHandle(), hosted->GetHandle());
            std::printf(" docked=%d", inside ? 1 : 0);
        }
        std::printf("\n");
    }
}

void printMainFormButtons(const TMainForm& form)
{
    // The table without the hosted forms is enough here, as only children of the tool bars are
    // printed.
    dumpButtons(form, memberNames(form));
}

void printMainFormMembers(TMainForm& form)
{
    dumpMembers(form);
}

void printMainFormConfig()
{
    dumpConfig();
}

// An empty name prints the whole menu. Otherwise the name is tried as a visible top menu first and
// then as any menu item of the form; false means that neither was found.
bool printMainFormMenu(const TMainForm& form, const std::string& name)
{
    if (name.empty()) {
        dumpMenu(form);
        return true;
    }
    const TMenuItem* root = form.MainMenu1->GetItems();
    int bar = 0;
    for (int i = 0; i < root->GetCount(); ++i) {
        const TMenuItem* top = root->GetItem(i);
        if (!top->GetVisible())
            continue;
        // Advances before the name is compared, so that menus which do not match are counted as
        // well and the index fits the one that does.
        const TMenuItem* popup = form.getMenuBarItem(bar++);
        if (top->GetName() != name.c_str())
            continue;
        // The top item's entries sit in the bar's popup, so the item and the popup's entries are
        // printed separately under a common path.
        dumpMenuItem(top, name);
        for (int k = 0; k < popup->GetCount(); ++k) {
            const TMenuItem* sub = popup->GetItem(k);
            dumpMenuItem(sub, name + "/" + (sub->GetName().IsEmpty() ? "#" + std::to_string(k) : sub->GetName().c_str()));
        }
        return true;
    }
    // Reached for items deeper in the menu and for hidden top items, which the loop passes over.
    // The path then starts at the item itself, without its parents.
    const auto* item = dynamic_cast<const TMenuItem*>(form.FindComponent(name.c_str()));
    if (!item)
        return false;
    dumpMenuItem(item, name);
    return true;
}

GcComponent* mainFormMember(const TMainForm& form, const std::string& name)
{
    // The loop refers to a member of the temporary table, which keeps the whole table alive until
    // the loop ends.
    for (const auto& e : hostNames(form).entries)
        if (e.second == name)
            return const_cast<GcComponent*>(e.first);
    // A name that is not listed and a member that was not created both end here, so a caller
    // cannot tell the two apart.
    return nullptr;
}

std::string mainFormMemberName(const TMainForm& form, const GcComponent* component)
{
    // Null gives "none", while a component that is no known member gives a question mark.
    return component ? hostNames(form).of(component) : "none";
}

}  // namespace ghtool
