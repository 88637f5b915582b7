#pragma once
// Stand-ins for what the sessions reach above the picture model: the main
// window, the core, the tutorial panel, the crop and text tools and the
// panorama dialog. Each logs what it was asked, so tests and ghtool can
// show it.

#include <memory>
#include <string>
#include <vector>

#include "EffectDoubles.h"
#include "SessionFamily.h"

namespace doubles {

// The effect ghtool and the session tests run: id 1, named "Test", the
// source's colours inverted (255 minus red, green and blue) into the target;
// never neutral, so a session applies it at once.
class TestEffect : public EffectDouble {
public:
    TestEffect() : EffectDouble(1, 1) {}
    GString name() const override { return "Test"; }
};

// Makes TestEffect for id 1 and EffectDouble for the paint effect (a preset
// other than -1 becomes its amount); none for other ids.
class TestEffectSrv : public EffectSrv {
public:
    Effect* createEffect(EffectId id, int preset) override;
};

// The panorama dialog: confirm and cancel are logged ("C" / "X"), the entry
// list and the crop box are the test's.
class MergeDialogDouble : public GH::TMergeImagesDialog {
public:
    ~MergeDialogDouble() override;
    void confirm() override { log += "C"; }
    void cancel() override { log += "X"; }
    MergeElemList& elements() override { return list; }
    bool cropBox() const override { return crop; }

    MergeElemList list;  // owned entries
    bool crop = false;
    std::string log;
};

// The main window: one active picture (or none), its window maximized on
// request; the pictures opened for it are kept and owned.
class SessionShellDouble : public GH::SessionShell {
public:
    GH::Picture* activePicture() const override { return picture; }
    bool clipboardIsEmpty() const override { return !clipboard; }
    uint8_t windowState() const override { return state; }
    void setWindowState(uint8_t s) override { state = s; }
    void setFullScreen(bool) override {}
    bool maximizeActivePictureWindow() override;
    void updateCaption() override { ++captions; }
    GH::TMergeImagesDialog* showMergeDialog() override;
    TWarpForm* showWarpForm(GH::Picture* picture, GH::Layer* layer) override;
    void hideTutorPageForm() override;
    bool openPictureWindow(GH::Picture* picture) override;
    void maximizePictureWindow(GH::Picture*) override { ++maximized; }
    void viewAll() override { ++viewAlls; }

    GH::Picture* picture = nullptr;
    bool clipboard = false;
    uint8_t state = 0;
    int captions = 0;
    int maximized = 0;
    int viewAlls = 0;
    int hidden = 0;
    // Whether the panorama dialog and the warp form can be made.
    bool canMakeForms = true;
    // What the panorama dialog was told, kept when it is deleted.
    std::string formLog;
    // The hosted forms until hideTutorPageForm deletes them.
    std::unique_ptr<MergeDialogDouble> mergeDialog;
    std::unique_ptr<WarpFormDouble> warpForm;
    // Made by showMergeDialog before it is shown, to be filled by a test.
    std::vector<MergeElem*> mergeEntries;
    std::vector<std::unique_ptr<GH::Picture>> opened;
};

// The core: tools and effects are logged ("tool N", "effect TOOL,ID,PRESET"),
// usage counters collected in order.
class SessionCoreDouble : public GH::SessionCore {
public:
    bool selectToolMode(int toolId, bool force) override;
    bool startEffect(int toolId, EffectId effectId, int preset) override;
    void restoreToolMode() override { log.push_back("restore"); }
    void setLassoMagnetic(bool on) override { log.push_back(on ? "magnetic" : "free"); }
    GH::TextToolMode* textToolMode() override { return textTool; }
    void increment(const GString& name) override { counters.push_back(name.c_str()); }
    void detachEffectPanel() override { log.push_back("panel"); }
    int painterlyPresetIndex(const Effect&) const override { return presetIndex; }
    void showOkCancel(const GString& ok, const GString& cancel) override;
    void hideOkCancel() override { log.push_back("hide"); }
    GColor canvasFillColour() const override { return fill; }

    bool toolsSucceed = true;
    bool effectsSucceed = true;
    int presetIndex = -1;
    GColor fill = GColor(0, 0, 0, 255);
    GH::TextToolMode* textTool = nullptr;
    std::vector<std::string> log;
    std::vector<std::string> counters;
};

// The tutorial panel: page N is captioned "Seite N"; the size and anchor it
// gives back are the test's.
class TutorDouble : public GH::Tutor {
public:
    void showPage(int page) override;
    GString pageCaption() const override;
    void setPageEffect(Effect* effect) override { pageEffect = effect; }
    void setPageSize(const GSize& size) override { givenSize = size; }
    GSize pageSize() const override { return size; }
    int pagePlacement() const override { return placement; }

    int current = 0;
    std::vector<int> shown;
    Effect* pageEffect = nullptr;
    GSize givenSize;
    GSize size;
    int placement = 4;
};

class CropToolDouble : public GH::CropToolMode {
public:
    ClipRect cropRect() const override { return rect; }
    void removeOverlays(GH::Picture*) override { ++removed; }
    ClipRect rect;
    int removed = 0;
};

// Installs a shell and a core, with the test effect service, for its
// lifetime.
class InstalledSessionDoubles {
public:
    InstalledSessionDoubles();
    ~InstalledSessionDoubles();
    InstalledSessionDoubles(const InstalledSessionDoubles&) = delete;
    InstalledSessionDoubles& operator=(const InstalledSessionDoubles&) = delete;

    SessionShellDouble shell;
    SessionCoreDouble core;
    TestEffectSrv effects;

private:
    GH::SessionShell* m_oldShell;
    GH::SessionCore* m_oldCore;
    EffectSrv* m_oldEffects;
};

}  // namespace doubles
