/*
 * Starts and ends the program's services and connects them with the sessions, the tools and the
 * main window. init installs the hooks, then runs the create functions of the service table in row
 * order, undoing what was made when one fails; shutdown runs the destroy functions in an order of
 * its own. In between, the tool and effect methods work on the active picture of the shell window,
 * switching the tool, opening or closing the effect session and then showing the picture's
 * changes. The last part finds the settings files and builds the program's title.
 */
#include "Core.h"

#include <climits>

#include "Bridge.h"
#include "BrushDialog.h"
#include "BrushSrv.h"
#include "Config.h"
#include "EffectBrowser.h"
#include "EffectSrv.h"
#include "FxTable.h"
#include "PlatProfile.h"
#include "PlatSystem.h"
#include "GFileStream.h"
#include "GIniFile.h"
#include "GImageLoaderPool.h"
#include "GModule.h"
#include "GResString.h"
#include "GcEnv.h"
#include "GcMessageBox.h"
#include "Layer.h"
#include "LoaderSrv.h"
#include "MemSrv.h"
#include "ObjectMgr.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "PictureFramePanel.h"
#include "PictureView.h"
#include "PresetSrv.h"
#include "Selection.h"
#include "SessionFamily.h"
#include "ShellWindow.h"
#include "SkinSrv.h"
#include "TNotFixedDialog.h"
#include "ToolHost.h"
#include "ToolModeSrv.h"
#include "UpdateClient.h"
#include "ToolModes.h"
#include "UserLogSrv.h"
#include "VclApplication.h"

Core* theCore = nullptr;

namespace {

constexpr int kTextBrushesMissing = 49347;
constexpr int kTextMaker = 50286;
// The product's display name in the program title.
const char* const kDisplayName = "Glimmerhaus";

// The core whose hooks the toolkit's table holds.
Core* g_envCore = nullptr;

// Returns whether there was an object to delete, which the destroy functions pass on so that only
// real deletions are noted. Clearing the pointer lets shutdown run again after a roll-back without
// deleting twice.
template <typename T>
bool deleteMember(T*& member)
{
    if (!member)
        return false;
    delete member;
    member = nullptr;
    return true;
}

}  // namespace

// --- what the services ask of the core -------------------------------------------

class Core::LoaderHooks : public LoaderHost {
public:
    explicit LoaderHooks(Core& core) : m_core(core) {}
    bool readExifSetting() const override { return theConfig.readExif; }
    bool jpxSetting() const override { return theConfig.jpx; }
    bool jpxImportDescriptionSetting() const override { return theConfig.jpxImportDescription; }
    void incrementUsage(const GString& counter) override
    {
        // The log service is looked up at each call; while there is none, the count is dropped.
        if (m_core.userLogSrv)
            m_core.userLogSrv->increment(counter);
    }
    GString programFolder() const override { return m_core.programFolder(); }

private:
    Core& m_core;
};

// One object answers three interfaces, for the sessions, the tools and the picture model. It is
// installed before the first service is created and withdrawn after the last is deleted, so its
// methods have to cope with service members that are still or again null.
class Core::Hooks : public GH::SessionCore, public ToolHost, public EffectSessionQuery {
public:
    explicit Hooks(Core& core) : m_core(core) {}

    // The sessions.
    bool selectToolMode(int toolId, bool force) override { return m_core.selectToolMode(toolId, force); }
    bool startEffect(int toolId, EffectId effectId, int preset) override
    {
        return m_core.startEffect(toolId, effectId, preset);
    }
    void restoreToolMode() override { m_core.restoreToolMode(); }
    void setLassoMagnetic(bool on) override
    {
        // Nothing happens when the tool service is missing or the mode found is not a
        // SelLassoToolMode.
        if (m_core.toolModeSrv)
            if (auto* lasso = dynamic_cast<SelLassoToolMode*>(m_core.toolModeSrv->toolMode(ToolSelLasso)))
                lasso->setMagnetic(on);
    }
    GH::TextToolMode* textToolMode() override
    {
        return m_core.toolModeSrv ? dynamic_cast<GH::TextToolMode*>(m_core.toolModeSrv->toolMode(ToolText))
                                  : nullptr;
    }
    void increment(const GString& name) override
    {
        if (m_core.userLogSrv)
            m_core.userLogSrv->increment(name);
    }
    // The effect panel and the painterly presets belong to windows that do
    // not exist yet.
    void detachEffectPanel() override {}
    int painterlyPresetIndex(const ::Effect&) const override { return -1; }
    void showOkCancel(const GString& okHint, const GString& cancelHint) override
    {
        if (ShellWindow* window = shellWindow())
            window->showToolOkCancel(okHint, cancelHint);
    }
    void hideOkCancel() override
    {
        if (ShellWindow* window = shellWindow())
            window->hideToolOkCancel();
    }
    GColor canvasFillColour() const override { return GColor(0, 0, 0, 255); }

    // The tools.
    TPicFrame* activePictureFrame() override
    {
        ShellWindow* window = shellWindow();
        return window ? window->activePictureFrame() : nullptr;
    }
    void brushChanged() override { m_core.brushChanged(); }
    BrushSrv* brushSrv() override { return m_core.brushSrv; }
    void invalidateWindow(TPicFrame* window) override
    {
        if (window)
            window->invalidateAll();
    }
    void invalidate(TPicFrame* window, const GRect& rect) override
    {
        if (window)
            window->invalidate(rect);
    }
    GPoint pictureToClient(TPicFrame* window, const P2D& p) override
    {
        return window ? window->pictureToClient(p) : ToolHost::pictureToClient(window, p);
    }
    double zoom(TPicFrame* window) override { return window ? window->getZoom() : 1.0; }
    GH::Picture* picture(TPicFrame* window) override { return window ? window->getPicture() : nullptr; }
    void showStatus(const GString& text) override
    {
        // The cast gives null both for a missing window and for one that is no PictureFrameHost;
        // the text is dropped in either case.
        if (auto* host = dynamic_cast<PictureFrameHost*>(shellWindow()))
            host->showStatusText(text);
    }
    ToolMode* currentTool() override { return m_core.toolModeSrv ? m_core.toolModeSrv->current(false) : nullptr; }
    GSkin* toolParamsSkin() override { return m_core.skinSrv ? m_core.skinSrv->toolParamsTbSkin : nullptr; }
    void updateToolParamsBar() override
    {
        if (ShellWindow* window = shellWindow())
            window->relayoutToolPanel();
    }

    // The picture model.
    bool isEffectSessionOpen() const override { return m_core.isEffectSessionOpen(); }

private:
    Core& m_core;
};

// --- the service table ------------------------------------------------------------

namespace {

bool createMemSrv(Core& core)
{
    core.memSrv = new MemSrv();
    MemSrv::setCurrent(core.memSrv);
    return true;
}

bool destroyMemSrv(Core& core)
{
    // The global pointer is withdrawn before the object goes, and only when it still names this
    // core's service, so one installed by someone else stays. The session and effect services
    // below are handled the same way.
    if (core.memSrv && &MemSrv::current() == core.memSrv)
        MemSrv::setCurrent(nullptr);
    return deleteMember(core.memSrv);
}

bool createSessionSrv(Core& core)
{
    core.sessionSrv = new GH::SessionSrv();
    GH::SessionSrv::install(core.sessionSrv);
    return true;
}

bool destroySessionSrv(Core& core)
{
    if (core.sessionSrv && &GH::SessionSrv::current() == core.sessionSrv)
        GH::SessionSrv::install(nullptr);
    return deleteMember(core.sessionSrv);
}

bool createUserLogSrv(Core& core)
{
    // The log lies in the writable folder, the same one holdSettingsFiles uses to find it.
    core.userLogSrv = new UserLogSrv(core.writableFolder());
    return true;
}

bool destroyUserLogSrv(Core& core)
{
    return deleteMember(core.userLogSrv);
}

bool createBrushSrv(Core& core)
{
    // Every stroke starts with the configured paint colour, all of it.
    GH::setPaintColourSource([] { return theConfig.paintColor; });
    core.brushSrv = new BrushSrv();
    // The member is set before load runs, so when load returns false or throws, the roll-back can
    // still delete the service.
    return core.brushSrv->load(core.programFolder());
}

bool destroyBrushSrv(Core& core)
{
    // Cleared even when the member is null, because the create function sets the source before it
    // makes the service.
    GH::setPaintColourSource(nullptr);
    return deleteMember(core.brushSrv);
}

bool createEffectSrv(Core& core)
{
    std::size_t count = 0;
    const GH::EffectClass* rows = fx::effectClasses(count);
    core.effectSrv = new GH::EffectSrv(core.programFolder(), rows, count);
    setEffectSrv(core.effectSrv);
    return true;
}

bool destroyEffectSrv(Core& core)
{
    if (core.effectSrv && effectSrv() == core.effectSrv)
        setEffectSrv(nullptr);
    return deleteMember(core.effectSrv);
}

bool createPresetSrv(Core& core)
{
    core.presetSrv = new PresetSrv(core.programFolder());
    return true;
}

bool destroyPresetSrv(Core& core)
{
    return deleteMember(core.presetSrv);
}

// A one-time job at start that uses the table only for its place in the order. Its row has no
// destroy function, so rollBack and shutdown pass it over.
bool deleteStaleFiles(Core&)
{
    GTmpFileStream::deleteStaleFiles();
    return true;
}

bool destroySkinSrv(Core& core)
{
    return deleteMember(core.skinSrv);
}

bool createToolModeSrv(Core& core)
{
    core.toolModeSrv = new ToolModeSrv();
    return true;
}

bool destroyToolModeSrv(Core& core)
{
    return deleteMember(core.toolModeSrv);
}

bool createBridge(Core& core)
{
    bool attached = false;
    core.bridge = new Bridge(attached);
    // A bridge that did not attach stays in the member and is deleted by the roll-back. Its row
    // has no message, so init then fails without an error box.
    return attached;
}

bool destroyBridge(Core& core)
{
    return deleteMember(core.bridge);
}

}  // namespace

// The loader and the skin service need the core's loader hooks, which are
// private to it.
// The pictures read mask files through the loader service while it lives.
class ServiceSelectionLoader : public SelectionLoader {
public:
    explicit ServiceSelectionLoader(LoaderSrv& srv) : m_srv(srv) {}
    bool loadSelection(const GString& fileName, GH::Picture* picture) override
    {
        return m_srv.loadSelection(fileName, picture);
    }

private:
    LoaderSrv& m_srv;
};

struct CoreServiceAccess {
    static bool createLoaderSrv(Core& core)
    {
        // The service borrows the loader hooks, which stay the core's and therefore have to
        // outlive it.
        core.loaderSrv = new LoaderSrv(new GImageLoaderPool(), core.m_loaderHooks.get());
        selectionLoaderOf(core).reset(new ServiceSelectionLoader(*core.loaderSrv));
        setSelectionLoader(selectionLoaderOf(core).get());
        return true;
    }
    static bool destroyLoaderSrv(Core& core)
    {
        // The order matters: first the global pointer is withdrawn, then the adapter is deleted,
        // since it holds a reference to the service, and the service goes last.
        if (selectionLoader() == selectionLoaderOf(core).get())
            setSelectionLoader(nullptr);
        selectionLoaderOf(core).reset();
        return deleteMember(core.loaderSrv);
    }
    static std::unique_ptr<SelectionLoader>& selectionLoaderOf(Core& core) { return core.m_selectionLoader; }
    static bool createSkinSrv(Core& core)
    {
        // The loader service is dereferenced here, so the LoaderSrv row has to stand before the
        // SkinSrv row, and the skin service has to be deleted before the loader.
        core.skinSrv = new SkinSrv(core.programFolder(), *core.loaderSrv);
        return true;
    }
};

// A row holds the name, the create and destroy functions, the text id shown when create returns
// false (0 for no message) and the place in the shutdown. Creation goes from top to bottom, while
// shutdown goes by place: ToolModeSrv 0, SkinSrv 1, LoaderSrv 2 and so on to Bridge 8 and MemSrv
// 9. A new row must fit both orders.
const CoreServiceTable& Core::defaultServices()
{
    // The shutdown deletes the bridge late, just before the memory service.
    static const CoreServiceTable table = {
        {"MemSrv", createMemSrv, destroyMemSrv, 0, 9},
        {"SessionSrv", createSessionSrv, destroySessionSrv, 0, 7},
        {"UserLogSrv", createUserLogSrv, destroyUserLogSrv, 0, 6},
        {"BrushSrv", createBrushSrv, destroyBrushSrv, kTextBrushesMissing, 5},
        {"EffectSrv", createEffectSrv, destroyEffectSrv, 0, 4},
        {"PresetSrv", createPresetSrv, destroyPresetSrv, 0, 3},
        {"stale-files", deleteStaleFiles, nullptr, 0, -1},
        {"LoaderSrv", CoreServiceAccess::createLoaderSrv, CoreServiceAccess::destroyLoaderSrv, 0, 2},
        {"SkinSrv", CoreServiceAccess::createSkinSrv, destroySkinSrv, 0, 1},
        {"ToolModeSrv", createToolModeSrv, destroyToolModeSrv, 0, 0},
        {"Bridge", createBridge, destroyBridge, 0, 8},
    };
    return table;
}

// --- life ---------------------------------------------------------------------------

Core::Core()
    : services(defaultServices()), m_loaderHooks(new LoaderHooks(*this)), m_hooks(new Hooks(*this))
{
    adaptWindowSize.setValue(true);
}

Core::~Core()
{
    // The services go while the hooks are still installed, so that calls made during their
    // destruction still find a core. After a failed init the members are already null and little
    // is left to do.
    shutdown();
    installHooks(false);
    // The message sink init put in front goes with the core, so that none
    // keeps forwarding to a sink that ended before it.
    setMessageBoxApplication(nullptr);
}

void Core::note(const GString& event) const
{
    if (trace)
        trace(event);
}

namespace {

// The toolkit's table takes plain functions that carry no object, so these five reach their data
// through globals. Those that need the core answer null or an empty text when none is installed.
TWinControl* envHostWindow()
{
    return g_envCore ? g_envCore->hostPanel : nullptr;
}

int envFormColor()
{
    return int(theConfig.formColor.getColorRef());
}

LoaderSrv* envLoader()
{
    return g_envCore ? g_envCore->loaderSrv : nullptr;
}

GIniFile* envProgramIni()
{
    // Every call makes a new file object that the core does not keep.
    return g_envCore ? g_envCore->openProgramIni() : nullptr;
}

GString envProgramTitle()
{
    return g_envCore ? g_envCore->getProgramTitle(true, true) : GString();
}

}  // namespace

void Core::installHooks(bool on)
{
    // Repeating the current state does nothing. Otherwise a second install would save this core's
    // own view factory as the previous one, and the real predecessor would be lost.
    if (on == m_hooksInstalled)
        return;
    m_hooksInstalled = on;
    GcEnv& env = gcEnv();
    if (on) {
        g_envCore = this;
        env.hostWindow = envHostWindow;
        env.formColor = envFormColor;
        env.loader = envLoader;
        env.programIni = envProgramIni;
        env.programTitle = envProgramTitle;
        GH::setSessionCore(m_hooks.get());
        setToolHost(m_hooks.get());
        setEffectSessionQuery(m_hooks.get());
        // Every picture made from here on draws through a picture view.
        m_previousViewFactory = setPictureViewFactory(nullptr);
        GH::installPictureViewFactory();
        return;
    }
    // Pictures made after this core has gone are made as before it came.
    setPictureViewFactory(m_previousViewFactory);
    m_previousViewFactory = nullptr;
    // A core made later may have put itself into these places; each is cleared only while it still
    // holds this core's entry.
    if (g_envCore == this) {
        g_envCore = nullptr;
        env.hostWindow = nullptr;
        env.formColor = nullptr;
        env.loader = nullptr;
        env.programIni = nullptr;
        env.programTitle = nullptr;
    }
    if (GH::sessionCore() == m_hooks.get())
        GH::setSessionCore(nullptr);
    if (toolHost() == m_hooks.get())
        setToolHost(nullptr);
    // The setter returns the entry it replaces, so the query is taken out to see whose it is and
    // put back when it belongs to another.
    EffectSessionQuery* previous = setEffectSessionQuery(nullptr);
    if (previous != m_hooks.get())
        setEffectSessionQuery(previous);
}

bool Core::init()
{
    setMessageBoxCaption(getProgramTitle(true, true));
    setMessageBoxApplication(Application);

    // The core is itself a GFileName and takes the program's folder as its value, closed by a
    // slash so that file names can be appended directly: /opt/app becomes /opt/app/.
    GFileName folder = getModuleFileName().getPath();
    if (folder.right(1) != "/")
        folder += "/";
    GFileName::operator=(folder);

    // The hooks go in before the first service, so that a create function can already reach the
    // core through them. A failed init leaves them installed; the destructor takes them out.
    installHooks(true);
    for (std::size_t i = 0; i < services.size(); ++i) {
        const CoreService& row = services[i];
        bool serves = false;
        try {
            serves = row.create(*this);
        } catch (...) {
            // A create that throws after setting its member (the brush
            // library failing inside load) still has that member to undo.
            rollBack(i + 1);
            return false;
        }
        // Noted before the result is tested, so a create that returns false is traced too,
        // followed by its deletion; one that throws is not traced as created. A row without a
        // destroy function is noted by its bare name.
        note(row.destroy ? GString("create ") + row.name : GString(row.name));
        if (!serves) {
            // The message is shown while the services made earlier still live; only then are they
            // undone, the failed row included.
            if (row.failureMessage)
                showErrorBox(LoadRStr(row.failureMessage));
            rollBack(i + 1);
            return false;
        }
    }
    // Only a start in which every service came up is counted.
    incrementStartCount();
    return true;
}

// Undoes the first rows in reverse order of creation, not by their shutdown places. The index is
// unsigned, so it is tested before it is lowered: with 4 rows the loop visits 3, 2, 1, 0 and
// stops.
void Core::rollBack(std::size_t rows)
{
    for (std::size_t i = rows; i-- > 0;) {
        const CoreService& row = services[i];
        if (row.destroy && row.destroy(*this))
            note(GString("delete ") + row.name);
    }
}

void Core::shutdown()
{
    std::vector<const CoreService*> order;
    for (const CoreService& row : services)
        if (row.destroy)
            order.push_back(&row);
    // Rows with the same place keep their table order. Rows without a destroy function were left
    // out above, so the -1 of stale-files plays no part.
    std::stable_sort(order.begin(), order.end(),
                     [](const CoreService* a, const CoreService* b) { return a->shutdownPlace < b->shutdownPlace; });
    for (const CoreService* row : order)
        if (row->destroy(*this))
            note(GString("delete ") + row->name);
    delete hostPanel;
    hostPanel = nullptr;
    // A run that ends while the updater still holds its record releases it,
    // as the process's end would: left behind, the named record would outlive
    // the program and meet the next start's updater.
    delete updaterData;
    updaterData = nullptr;
}

// --- tools and effects ---------------------------------------------------------------

GH::Picture* Core::activePicture() const
{
    ShellWindow* window = shellWindow();
    return window ? window->activePicture() : nullptr;
}

// Returns true on every path, even when no tool service exists. Without force, asking for the
// current tool again changes nothing; with force, the brush dialog, the tool button and the tool
// panel are set anew.
bool Core::selectToolMode(int toolId, bool force)
{
    if (!toolModeSrv)
        return true;
    ToolMode* current = toolModeSrv->current(false);
    if (!force && current && int(current->id()) == toolId)
        return true;
    toolModeSrv->setCurrent(ToolModeID(toolId));
    ToolMode* tool = toolModeSrv->current(false);
    if (brushDialog)
        brushDialog->setBrush(tool ? tool->brush() : nullptr);
    if (ShellWindow* window = shellWindow()) {
        window->pressToolButton(toolId);
        window->showToolPanel(tool);
    }
    // Choosing a selection tool makes layer 0 the active one; startEffect has to work around this.
    if (toolModeSrv->isSelectionTool(ToolModeID(toolId)))
        if (GH::Picture* picture = activePicture())
            picture->setActiveLayer(0);
    return true;
}

void Core::selectToolModeTemporarily(int toolId)
{
    ToolMode* current = toolModeSrv ? toolModeSrv->current(false) : nullptr;
    // 0 stands for nothing saved, and an id has to fit into eight bits. A second temporary choice
    // before the restore replaces the saved id, so the calls do not nest.
    savedToolId = current ? uint8_t(current->id()) : 0;
    selectToolMode(toolId, false);
}

void Core::restoreToolMode()
{
    if (savedToolId == 0)
        return;
    selectToolMode(savedToolId, false);
    savedToolId = 0;
}

bool Core::startEffect(int toolId, EffectId effectId, int preset)
{
    GH::Picture* picture = activePicture();
    if (!picture)
        return false;
    GH::Layer* layer = picture->activeLayerOrBackground();
    const bool selection = toolModeSrv && toolModeSrv->isSelectionTool(ToolModeID(toolId));
    // A selection tool would move the picture to layer 0 and away from the layer the effect is
    // meant for. With layer 3 active the paint brush is chosen instead and layer 3 stays active;
    // on layer 0 the requested tool is used.
    selectToolMode(selection && layer && layer->index() != 0 ? GH::kToolPaintBrush : toolId, false);
    // Paint mode follows the requested tool, not the one just selected: when the paint brush
    // merely stands in for a selection tool, the session does not start in paint mode.
    return beginEffectSession(layer, toolId == GH::kToolPaintBrush, effectId, preset);
}

namespace {

GH::EffectModalSession* openEffectSession(GH::Picture* picture)
{
    // Only the picture's current modal session is looked at, and its type id is what justifies the
    // static cast.
    GH::ModalSession* session = picture ? picture->currentModalSession() : nullptr;
    return session && session->typeId() == GH::kSessionEffect ? static_cast<GH::EffectModalSession*>(session)
                                                               : nullptr;
}

}  // namespace

bool Core::beginEffectSession(GH::Layer* layer, bool paintMode, EffectId effectId, int preset)
{
    GH::Picture* picture = activePicture();
    if (!picture || !layer)
        return false;
    if (GH::EffectModalSession* open = openEffectSession(picture)) {
        // Asking for the effect that is already open, with no preset (-1), keeps its session as it
        // is. The same effect with preset 2, or another effect, first closes the open session.
        if (open->effectId() == effectId && preset == -1)
            return true;
        // Mode 2 may ask the user. When the question is cancelled, the old session stays open and
        // the new one is not started.
        if (!endEffectSession(2, true))
            return false;
    }
    if (!picture->beginModalSession(new GH::EffectModalSession(picture, layer, paintMode, effectId, preset)))
        return false;
    lastEffectId = effectId;
    showPictureChanges();
    return true;
}

void Core::showPictureChanges()
{
    ShellWindow* window = shellWindow();
    TPicFrame* frame = window ? window->activePictureFrame() : nullptr;
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return;
    // Read before the frame takes the changes, so that the answer does not depend on what is left
    // of the rectangle afterwards. The frame is called even when nothing is dirty; the thumbnails
    // are refreshed only after a real change.
    const bool changed = !picture->dirtyRect().isEmpty();
    frame->takePictureChanges();
    if (!changed)
        return;
    // The thumbnails that show the picture follow it.
    if (pictureBrowser)
        pictureBrowser->updateName(picture);
    if (objectManager && objectManager->getPicture() == picture)
        objectManager->refresh();
}

// Mode 0 applies the effect, mode 2 applies or discards it by the user's answer where there is
// something to lose, and other modes discard it. False means that no effect session was open or
// that the user cancelled, in which case the session goes on.
bool Core::endEffectSession(int mode, bool offerKeepPaintLayer)
{
    GH::Picture* picture = activePicture();
    GH::EffectModalSession* session = openEffectSession(picture);
    if (!session)
        return false;
    bool apply = mode == 0;
    if (mode == 2) {
        GH::Layer* layer = picture->activeLayerOrBackground();
        const ::Effect* effect = layer->effect();
        const bool painted = layer->paintMode() != 0;
        const bool neutral = !effect || effect->isNeutral();
        const bool empty = !layer->paintMask() || layer->paintMask()->isEmpty();
        // A painted layer is worth the question when its effect is not neutral or its mask holds
        // paint; an unpainted one only when the effect is not neutral. A neutral effect on an
        // unpainted layer is therefore discarded without asking.
        if (painted ? !(neutral && empty) : !neutral) {
            auto* dialog = new TNotFixedDialog(nullptr, effect ? effect->name() : GString(), painted && !empty,
                                               offerKeepPaintLayer && !empty, theConfig.keepPaintLayer);
            const TModalResult answer = dialog->ShowModal();
            delete dialog;
            // Yes applies and No discards; every other answer returns at once and leaves the
            // session untouched.
            if (answer == mrYes)
                apply = true;
            else if (answer != mrNo)
                return false;
        }
    }
    // The mask is kept only when the caller offers it and the setting agrees. This has to be set
    // before endModalSession, since the session is not to be touched after that.
    session->setKeepMask(offerKeepPaintLayer && theConfig.keepPaintLayer);
    picture->endModalSession(apply ? 1 : 2);
    showPictureChanges();
    return true;
}

bool Core::isEffectSessionOpen() const
{
    // Before the service is created or after it is deleted, the question goes to whichever session
    // service is current.
    return sessionSrv ? sessionSrv->hasSession(GH::kSessionEffect)
                      : GH::SessionSrv::current().hasSession(GH::kSessionEffect);
}

// Takes the brush over: with no current tool to receive it, it is deleted here, so the caller must
// not go on using it.
void Core::setToolBrush(GH::Brush* brush)
{
    ToolMode* tool = toolModeSrv ? toolModeSrv->current(false) : nullptr;
    if (!tool) {
        delete brush;
        return;
    }
    tool->setBrush(brush);
}

void Core::brushChanged()
{
    if (brushDialog && toolModeSrv)
        if (ToolMode* tool = toolModeSrv->current(false))
            brushDialog->setBrush(tool->brush());
    if (ShellWindow* window = shellWindow())
        window->repaintActiveWindow();
}

void Core::closeSplash()
{
    if (splash)
        splash->Close();
}

// --- files, title and counting ---------------------------------------------------

GIniFile* Core::openInstallCfg() const
{
    // The caller has to delete the file object, as with openProgramIni; the functions below hold
    // theirs in a unique_ptr.
    return new GIniFile(programFolder() + "Install.cfg");
}

GIniFile* Core::openProgramIni() const
{
    GFileName path = getModuleFileName();
    path.setExtension("ini");
    // Named after the program file, in the folder it may write to.
    const GString folder = writableFolder();
    if (folder != programFolder())
        path = GFileName(folder + path.getName());
    return new GIniFile(path);
}

std::vector<std::unique_ptr<plat::ProfileHold>> Core::holdSettingsFiles() const
{
    std::vector<std::unique_ptr<plat::ProfileHold>> holds;
    // Opened only to learn its path, so that the hold covers the very file openProgramIni chooses.
    // The holds last as long as the caller keeps the returned vector.
    std::unique_ptr<GIniFile> ini(openProgramIni());
    holds.push_back(std::make_unique<plat::ProfileHold>(std::string(ini->path().c_str())));
    holds.push_back(std::make_unique<plat::ProfileHold>(std::string(UserLogSrv::logFileIn(writableFolder()).c_str())));
    return holds;
}

GFileName Core::writableFolder() const
{
    const std::string folder = plat::writableProgramFolder();
    // The platform's folder comes without a closing slash, so one is added for the comparison and
    // for the result. An empty answer, or /opt/app when the program folder is /opt/app/, gives the
    // program folder itself.
    if (folder.empty() || folder + "/" == std::string(programFolder().c_str()))
        return programFolder();
    return GFileName(GString(folder.c_str()) + "/");
}

GString Core::getInstallProgName() const
{
    std::unique_ptr<GIniFile> cfg(openInstallCfg());
    return cfg->readString("Web", "ProgName", GString());
}

void Core::incrementStartCount()
{
    std::unique_ptr<GIniFile> ini(openProgramIni());
    const int count = ini->readInt("Statistics", "StartCount", 0);
    // A counter at the top of its range stays there instead of wrapping.
    ini->writeInt("Statistics", "StartCount", count < INT_MAX ? count + 1 : count);
}

int Core::getStartCount() const
{
    std::unique_ptr<GIniFile> ini(openProgramIni());
    return ini->readInt("Statistics", "StartCount", 0);
}

GString Core::getIpcName() const
{
    return LoadRStr(kTextMaker) + " " + getProductVersion(1);
}

GString Core::getProgramTitle(bool withMaker, bool withVersion) const
{
    GString title;
    if (withMaker)
        title = LoadRStr(kTextMaker) + " ";
    title += kDisplayName;
    if (withVersion) {
        GString version = getProductVersion(2);
        // A closing ".0" is cut off: 3.0 is shown as 3, while 3.5 stays as it is.
        if (version.right(2) == ".0")
            version = version.left(version.length() - 2);
        title += GString(" ") + version;
    }
    return title;
}

// Puts the title in place of the first "%s" of the text resource; the text is not used as a printf
// format, so further percent signs stay as they are. A text without "%s" comes back unchanged, and
// an empty text or title gives an empty result.
GString Core::formatWithProgramTitle(int id, bool withMaker, bool withVersion) const
{
    const GString text = LoadRStrG(id);
    const GString title = getProgramTitle(withMaker, withVersion);
    if (text.isEmpty() || title.isEmpty())
        return GString();
    const int at = text.find("%s");
    if (at < 0)
        return text;
    // In "About %s..." the mark is found at 6, so the first 6 characters, the title and the rest
    // from position 8 are joined.
    return text.left(at) + title + GString(text.c_str() + at + 2);
}
