#pragma once
// Core: the one application object. It owns the editor's services, knows the
// program folder (its own value, with a trailing '/') and offers the
// application-wide operations: choosing the current tool, opening and ending
// effect sessions, the program title, the start counter and the openers of
// the two ini files.
//
// The services are made through one table of factories in the order of
// creation; a failed start deletes what was made in reverse, and the
// shutdown deletes in its own order. Tests and tools replace a row of the
// table to make that creation fail.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Effect.h"
#include "GFileName.h"
#include "GObsBool.h"
#include "GString.h"
#include "PictureInterfaces.h"

class AutoUpdateSharedData;
class Bridge;
class BrushSrv;
class FXBrowser;
class GIniFile;
class LoaderSrv;
class MemSrv;
class PicBrowser;
class PresetSrv;
class SelectionLoader;
class SkinSrv;
class TBrushDialog;
class TForm;
class TObjectManager;
class TWinControl;
class ToolModeSrv;
class UserLogSrv;

namespace plat {
class ProfileHold;
}

namespace GH {
class Brush;
class EffectSrv;
class Layer;
class Picture;
class SessionSrv;
}  // namespace GH

class Core;

// One row of the service table. create makes the service and stores it in
// its member; it throws when the service cannot be made, and answers false
// when it was made but cannot serve (the start then fails as well). A row
// without destroy is a step of the start, not a service. destroy deletes the
// service when it is there, clears its member and answers whether it did.
struct CoreService {
    const char* name;
    bool (*create)(Core& core);
    bool (*destroy)(Core& core);
    // The string-table message shown when create answers false; 0 for none.
    int failureMessage;
    // The place in the shutdown, counted from the first service deleted.
    int shutdownPlace;
};
using CoreServiceTable = std::vector<CoreService>;

class Core : public GFileName {
public:
    Core();
    // Shuts down.
    ~Core() override;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // The splash window's hidden panel, owned by the core from the start on.
    TWinControl* hostPanel = nullptr;
    UserLogSrv* userLogSrv = nullptr;
    ToolModeSrv* toolModeSrv = nullptr;
    SkinSrv* skinSrv = nullptr;
    LoaderSrv* loaderSrv = nullptr;
    MemSrv* memSrv = nullptr;
    GH::SessionSrv* sessionSrv = nullptr;
    Bridge* bridge = nullptr;
    BrushSrv* brushSrv = nullptr;
    GH::EffectSrv* effectSrv = nullptr;
    PresetSrv* presetSrv = nullptr;
    // The four tool windows, owned by the main window once it hosts them.
    TObjectManager* objectManager = nullptr;
    TBrushDialog* brushDialog = nullptr;
    FXBrowser* effectBrowser = nullptr;
    PicBrowser* pictureBrowser = nullptr;
    // Whether picture windows adapt their size to the picture when zooming.
    GObsBool adaptWindowSize;
    AutoUpdateSharedData* updaterData = nullptr;
    TForm* splash = nullptr;
    // The effect whose session began last, for repeating it.
    EffectId lastEffectId = 100;
    // The tool to go back to after a temporary switch; 0 for none.
    uint8_t savedToolId = 0;

    // Sets the program folder, creates the services and counts the start;
    // false (with the services made so far deleted) when one fails.
    bool init();
    // Deletes the services in the shutdown order, then the host panel.
    void shutdown();

    bool selectToolMode(int toolId, bool force);
    void selectToolModeTemporarily(int toolId);
    void restoreToolMode();
    // Preset -1 is none.
    bool startEffect(int toolId, EffectId effectId, int preset);
    bool beginEffectSession(GH::Layer* layer, bool paintMode, EffectId effectId, int preset);
    // The active picture window shows what changed in its picture since it
    // last drew (an effect applied as a session begins).
    void showPictureChanges();
    // Mode 0 applies, 1 cancels, 2 asks when the result would matter.
    bool endEffectSession(int mode, bool offerKeepPaintLayer);
    bool isEffectSessionOpen() const;
    // Hands the brush (taken) to the current tool.
    void setToolBrush(GH::Brush* brush);
    // The current tool's brush changed: the active window shows its outline
    // anew.
    void brushChanged();
    void closeSplash();

    // New objects the caller deletes: Install.cfg in the program folder
    // (only ever read) and the settings file beside the program.
    GIniFile* openInstallCfg() const;
    GIniFile* openProgramIni() const;
    GFileName programFolder() const { return *this; }
    // Where the settings and the usage log are written: the program folder,
    // or for an installed program the user's own folder (trailing '/').
    GFileName writableFolder() const;
    // Keeps the settings file and the usage log in memory while a start or a
    // close works through their keys, so that each is written once, when the
    // last hold ends (see plat::ProfileHold).
    std::vector<std::unique_ptr<plat::ProfileHold>> holdSettingsFiles() const;
    // [Web] ProgName of Install.cfg; empty by default.
    GString getInstallProgName() const;
    void incrementStartCount();
    int getStartCount() const;
    GString getIpcName() const;
    GString getProgramTitle(bool withMaker, bool withVersion) const;
    // The string-table text of id with its %s filled with the title; empty
    // when either is empty.
    GString formatWithProgramTitle(int id, bool withMaker, bool withVersion) const;

    // The services in the order of creation.
    static const CoreServiceTable& defaultServices();
    // The table the next init works through (a copy of the default one).
    CoreServiceTable services;
    // Told "create NAME" and "delete NAME" as the services come and go, and
    // "stale-files" for the sweep of leftover temporary files.
    std::function<void(const GString& event)> trace;

    // The loader service's host: the settings and counters it asks for.
    class LoaderHooks;
    // The hooks of the sessions and the tools.
    class Hooks;

private:
    friend struct CoreServiceAccess;
    void note(const GString& event) const;
    // Deletes the services of the first `rows` rows in reverse order.
    void rollBack(std::size_t rows);
    void installHooks(bool on);
    GH::Picture* activePicture() const;

    std::unique_ptr<LoaderHooks> m_loaderHooks;
    std::unique_ptr<SelectionLoader> m_selectionLoader;
    std::unique_ptr<Hooks> m_hooks;
    bool m_hooksInstalled = false;
    PictureViewFactory m_previousViewFactory = nullptr;
};

// The one core of the program, set by the program start.
extern Core* theCore;
