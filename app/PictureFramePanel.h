#pragma once
// The main window's area in which the picture windows live: it keeps them in
// creation order and in activation order (the most recently activated
// first), knows the active one, maximises and restores all of them together
// and closes them one by one when the main window closes. The windows are
// foreign native windows on the panel, not components it lays out; the
// panel never frees them (a window frees itself when it closes).

#include "GFunctor.h"
#include "GcPanel.h"
#include "SkinFramePanel.h"

class SkinForm;
class TPicFrame;

namespace GH {
class Picture;
}

using CbPicFrame = GFunctorBase1_void<TPicFrame*>;
using FrameVector = GVector<TPicFrame*>;

// The main window's commands behind the picture window's popup menus.
enum class FrameCommand : uint8_t {
    Cut,
    Copy,
    PasteAsObject,
    PasteAsPicture,
    PasteAsObjectInPicture,
    DeleteObject,
    MergeObject,
    MergeAllObjects,
    ViewAll,
    Zoom100,
    ZoomIn,
    ZoomOut,
};
// The name of the main window's handler that runs the command
// ("CutItemClick").
const char* frameCommandName(FrameCommand command);

// What the picture windows and their panel need of the main window.
class PictureFrameHost {
public:
    virtual ~PictureFrameHost() = default;
    // Whether the picture windows are maximised: the main window's menu bar
    // shows its child buttons while they are (SkinForm::setChildMaximized).
    virtual void setFramesMaximized(bool on) = 0;
    // Asked before a picture window closes (an open effect session, the save
    // question of a changed picture); false keeps it open.
    virtual bool canClosePicture(TPicFrame* frame) = 0;
    // A window with a picture became active (it is the panel's active frame
    // by then), or stopped being active: the picture's modal sessions end.
    virtual void pictureWindowActivated(TPicFrame* /*frame*/) {}
    virtual void endModalSessions(TPicFrame* /*frame*/) {}
    // The window is about to close; it is still in the panel.
    virtual void pictureWindowClosing(TPicFrame* /*frame*/) {}
    // A popup-menu command of the window, run as the main window's own menu
    // item runs it (on the active window).
    virtual void frameCommand(TPicFrame* /*frame*/, FrameCommand /*command*/) {}
    // Data dropped on the window (format 1 a private layer block, -3 a
    // device-independent bitmap; valid during the call only), with the drop
    // point in picture coordinates.
    virtual void dropOnFrame(TPicFrame* /*frame*/, int /*format*/, const void* /*data*/, std::size_t /*size*/,
                             const GPoint& /*point*/)
    {
    }
    // The main window's status-bar text.
    virtual void showStatusText(const GString& /*text*/) {}
};

class GcPictureFramePanel : public GcPanel, public SkinFramePanel {
public:
    // The host (not owned) may be none: then nobody refuses a close and no
    // child buttons are shown.
    GcPictureFramePanel(GcContainer* owner, PictureFrameHost* host);
    ~GcPictureFramePanel() override;

    // The frame-panel colour of the settings.
    void paint(GCanvas& canvas) override;
    // The windows place themselves.
    void doLayout() override {}
    // Maximised windows follow the panel's size.
    void resized() override;

    static constexpr int kCascadeStep = 20;
    // The window menu's arrangements; each first restores all windows.
    // Cascading staggers up to ten windows so that the tenth's bottom-right
    // corner meets the panel's and starts again at the top-left corner.
    void cascade();
    // The grid with the fewest rows whose cells are at least as wide as high.
    void tile();
    // Side by side, and stacked.
    void tileHorizontally();
    void tileVertically();

    // Owned; the previous one is deleted. Called with the window that became
    // active, after each activation.
    void setActivationCallback(CbPicFrame* callback);

    // Appends the window, makes it the most recent, places it on the panel
    // and activates it.
    void addFrame(TPicFrame* frame);
    // Nothing for the active frame or a window not in the panel.
    void activate(TPicFrame* frame);
    TPicFrame* activeFrame() const { return m_active; }
    int frameCount() const { return int(m_frames.size()); }
    // The first window in creation order showing the picture, or none.
    TPicFrame* findFrame(const GH::Picture* picture) const;
    // Asks each window to close, most recently activated first; the first
    // refusal stops there (the later windows are not asked) and gives false.
    bool canCloseAll();

    const FrameVector& frames() const { return m_frames; }
    const FrameVector& activationOrder() const { return m_order; }
    PictureFrameHost* host() const { return m_host; }

    // --- what the picture windows call (SkinFramePanel) ---
    // The panel's size: what a maximised window takes.
    GSize getFrameAreaSize() const override;
    // A window has just been maximised (restored): all others follow, and the
    // main window shows (hides) its child buttons.
    void maximizeFrame(SkinForm* frame) override;
    void restoreFrame(SkinForm* frame) override;
    // The window closes right after this: it leaves both lists and the
    // panel; when it was the active one, the previously active window takes
    // over.
    void removeFrame(SkinForm* frame) override;

private:
    TPicFrame* frameOf(const SkinForm* form) const;
    void setAllStates(bool maximized);
    void restoreAll();
    void arrangeGrid(int columns, int rows);

    PictureFrameHost* m_host;
    FrameVector m_frames;
    FrameVector m_order;
    TPicFrame* m_active = nullptr;
    bool m_busy = false;
    CbPicFrame* m_onActivate = nullptr;
};
