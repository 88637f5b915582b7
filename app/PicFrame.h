#pragma once
// The picture window: one picture in a skinned window of the main window's
// frame panel, with skin scroll bars over the zoomed picture. The window
// owns its picture and keeps the zoom and the centre that zoom changes keep
// in the middle. It draws through the picture's view, keeps the view's back
// buffer current and moves the selection outline on a timer while active.

#include "GContainers.h"
#include "GGeometry.h"
#include "GString.h"
#include "PictureFramePanel.h"
#include "SkinFormKinds.h"

class GcButton;
class GDropTargetTypeHandler;
class GTimer;
class TMenuItem;
class TPopupMenu;
class ToolMode;
class OverlayObject;
class OverlayObjectVector;
class OverlayObjectVectors;

namespace GH {
class Picture;
class PictureView;
}  // namespace GH

class TPicFrame : public PictureFrameSkinForm {
    VCL_CLASS(TPicFrame, PictureFrameSkinForm)

public:
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 20.0;

    // Takes the picture over; a window of the panel (not yet added to it).
    TPicFrame(TComponent* owner, GH::Picture* picture, GcPictureFramePanel* panel);
    ~TPicFrame() override;

    GH::Picture* getPicture() const { return m_picture; }
    double getZoom() const { return m_zoom; }
    GPoint getCentre() const { return m_centre; }
    GcPictureFramePanel* getPanel() const { return m_panel; }

    // Owned; called in order with the window after every zoom change.
    void addListener(CbPicFrame* listener);
    void notifyListeners();

    // The zoom clamped to 0.1 .. 20.0, the picture point c brought to the
    // middle; with resize, and not maximised, the window takes the zoomed
    // picture's size, cut at the panel's right and bottom edge.
    void setZoom(double zoom, const GPoint& c, bool resize);
    void setZoomKeepCentre(double zoom, bool resize);
    // " 100%", "50.00%", "130.0%", "1250%".
    GString zoomText() const;
    // Title, size and zoom, and the attached effect's name.
    void updateCaption();
    // The content size follows the picture's size and the zoom.
    void UpdateScrollBars();

    // Window and picture coordinates, truncated toward zero.
    GPoint clientToPicture(const GPoint& p) const;
    GPoint pictureToClient(const GPoint& p) const;
    GPoint pictureToClient(const P2D& p) const;
    // A rectangle collapsing to one point stays empty; widened, it grows by
    // one pixel at the top-left and two at the bottom-right, what a redraw
    // of a changed picture area needs.
    GRect pictureToClient(const GRect& r, bool widen) const;
    // The picture point at the client's top-left corner.
    GPoint scrollOrigin() const;
    GPoint scrollPosition() const;
    // The zoomed picture's size.
    GSize contentSize() const;

    // The picture point under the window point p stays under it.
    void zoomAt(double zoom, const GPoint& p, bool resize);

    // The pending update rectangle, in window coordinates.
    void invalidateAll();
    void invalidate(const GRect& rect);
    using SkinForm::invalidate;
    // Composes the picture's changed area into the back buffer and shows
    // everything pending.
    void takePictureChanges();
    // Shows the pending rectangle from the back buffer with outline and
    // overlays; the rectangle is cleared in every case.
    void updateNow();
    // Composes r anew into the back buffer without showing it.
    void refreshBackBuffer(const GRect& r);
    // Overlays are the tools'; the window only lists them.
    void addOverlay(OverlayObject* overlay);
    void removeOverlay(OverlayObject* overlay);
    const OverlayObjectVector& overlays() const { return *m_overlays; }
    void setOutlineFlag(uint8_t flag) { m_outlineFlag = flag; }
    uint8_t outlineFlag() const { return m_outlineFlag; }
    // One step of the moving selection outline.
    void stepOutline();
    int outlinePhase() const { return m_outlinePhase; }
    GTimer* outlineTimer() const { return m_outlineTimer; }
    // DVD-layout background pictures only: latched down, the foreground
    // layer is shown.
    GcButton* foregroundButton() const { return m_foregroundButton; }
    bool showsForeground() const;
    const GRect& pendingUpdate() const { return m_pending; }

    // --- input, dropping and the popup menus ---
    // The tool of the input events: the override (the hand lent by the
    // space bar) when one is set, else the current tool; none without a
    // tool service.
    ToolMode* inputTool() const;
    // The pointer's position now, as a move to the tool; with takeChanges
    // the window then shows what the tool changed.
    void resendMouseMove(bool takeChanges);
    // The 5 ms timer that repeats a spraying brush's dab while a button is
    // held; brush tools switch it on at a press and off at the release.
    void enableBrushRepeat(bool on);
    // The context menu at a window point, or at a screen point with
    // screenPoint: the layers under the point, topmost first, above the
    // fixed items.
    void showContextMenu(const GPoint& point, bool screenPoint);
    // The zoom menu at a window point.
    void showZoomMenu(const GPoint& point);
    // Accepts dropped layer blocks and bitmaps; the main window calls it once
    // the window is in the panel.
    void registerDrop();
    // Dropped data of a format (1 a private layer block, -3 a bitmap) at a
    // screen point: the main window makes a layer of it at the picture point.
    void dropData(int format, const void* data, std::size_t size, const GPoint& screenPoint);
    // Renames the active layer (or the background) through the edit
    // dialog; no undo.
    void RenameObjectClick(TObject* sender);
    // One tick of each input timer.
    void autoScrollTick();
    void brushRepeatTick();
    GTimer* autoScrollTimer() const { return m_autoScrollTimer; }
    GTimer* brushRepeatTimer() const { return m_brushRepeatTimer; }
    TPopupMenu* contextMenu() const { return m_contextMenu; }
    TPopupMenu* zoomMenu() const { return m_zoomMenu; }
    const GPoint& pressPoint() const { return m_pressPoint; }
    bool dragStarted() const { return m_dragStarted; }
    // A millisecond clock that never goes back; the window's own is the
    // platform's monotonic clock. Answers the one installed before.
    using InputClock = uint64_t (*)();
    static InputClock setInputClock(InputClock clock);

    // The form events.
    void FormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void FormMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void FormMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void FormDblClick(TObject* sender);
    void FormMouseWheel(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled);
    void FormKeyPress(TObject* sender, char& key);
    // The keypad's + and - show the picture point under the pointer in the
    // main window's status bar; the key is not consumed.
    void FormShortCut(TWMKey& message, bool& handled);

    // --- skin-form hooks ---
    GcSizeRange getSizeRange() override;
    void paintClient(GCanvas& canvas) override;
    bool scrolling(int dx, int dy) override;
    void activated() override;
    void deactivated() override;
    bool canClose() override;
    // The host is told right before the window leaves its panel.
    void closing() override;
    // The panel holds the window; no other window owns it.
    bool hasNoOwnerWindow() override { return true; }
    bool keyDown(const FormKeyEvent& event) override;
    bool keyUp(const FormKeyEvent& event) override;
    void mouseEntered() override;
    void mouseLeft() override;
    void captureEnteredClient(TShiftState shift) override;
    void captureLeftClient(TShiftState shift) override;

private:
    void formClose(TObject* sender, TCloseAction& action);
    void formResize(TObject* sender);
    void onOutlineTick(GTimer* timer);
    void foregroundClicked(GcButton* button);
    void fillRequest(struct FrameRenderRequest& request, GCanvas* canvas, const GRect& clip);
    // The window's own overlays and, while it is the active window, those of
    // the current tool (never the override's: the hand borrowed for a
    // moment must not hide the marks of the tool in use).
    OverlayObjectVectors overlayLists() const;
    // Draws clip from the back buffer with the outline and the overlays
    // through a device context of the window; nothing without one.
    void renderSelectionNow(GH::PictureView* view, const GRect& clip);
    // Made and freed with the window (PicFrameInput.cpp).
    void buildInput();
    void freeInput();
    void buildContextMenu();
    void buildZoomMenu();
    void contextMenuPopup(TObject* sender);
    void layerItemClick(TObject* sender);
    void fixedItemClick(TObject* sender);
    void zoomItemClick(TObject* sender);
    void onAutoScrollTick(GTimer* timer);
    void onBrushRepeatTick(GTimer* timer);
    GPoint cursorClientPoint();

    // Input state: the last accepted press, whether the pointer has left the
    // drag-threshold square since, the swallowed release after a double
    // click, the last point in the border zone, and the clock reading of the
    // last move or repeat.
    GPoint m_pressPoint;
    bool m_dragStarted = false;
    bool m_doubleClicked = false;
    GPoint m_autoScrollPoint;
    uint64_t m_lastMoveTime = 0;
    GTimer* m_autoScrollTimer = nullptr;
    GTimer* m_brushRepeatTimer = nullptr;
    TPopupMenu* m_contextMenu = nullptr;
    // The first fixed item: everything above it is the last popup's layers.
    TMenuItem* m_firstFixedItem = nullptr;
    TPopupMenu* m_zoomMenu = nullptr;
    GDropTargetTypeHandler* m_dropLayerHandler = nullptr;
    GDropTargetTypeHandler* m_dropDibHandler = nullptr;
    bool m_dropRegistered = false;

    GH::Picture* m_picture;
    GcPictureFramePanel* m_panel;
    double m_zoom = 1.0;
    GPoint m_centre;
    GRect m_pending;
    GPtrOwnerVector<CbPicFrame> m_listeners;
    OverlayObjectVector* m_overlays;
    GTimer* m_outlineTimer = nullptr;
    GcButton* m_foregroundButton = nullptr;
    int m_outlinePhase = 0;
    uint8_t m_outlineFlag = 1;
};
