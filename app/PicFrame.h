#pragma once
// The picture window: one picture in a skinned window of the main window's
// frame panel, with skin scroll bars over the zoomed picture. The window
// owns its picture and keeps the zoom and the centre that zoom changes keep
// in the middle. So far it paints its client in the surround colour; the
// picture itself, the tools' input and dropping come with the picture view.

#include "GContainers.h"
#include "GGeometry.h"
#include "GString.h"
#include "PictureFramePanel.h"
#include "SkinFormKinds.h"

namespace GH {
class Picture;
}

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

    // The pending update rectangle, in window coordinates.
    void invalidateAll();
    void invalidate(const GRect& rect);
    using SkinForm::invalidate;
    // Shows what is pending: nothing to draw yet, so the rectangle is only
    // cleared.
    void updateNow();
    const GRect& pendingUpdate() const { return m_pending; }
    // The window as a drop target of layers and bitmaps: not yet.
    void registerDrop() {}

    // --- skin-form hooks ---
    void paintClient(GCanvas& canvas) override;
    void activated() override;
    bool canClose() override;

private:
    void formClose(TObject* sender, TCloseAction& action);

    GH::Picture* m_picture;
    GcPictureFramePanel* m_panel;
    double m_zoom = 1.0;
    GPoint m_centre;
    GRect m_pending;
    GPtrOwnerVector<CbPicFrame> m_listeners;
};
