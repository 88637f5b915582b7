#pragma once
// The main window's effect panel: the blend mode and transparency with which
// the attached effect of the current layer is laid over it, the effect's own
// parameter panel, the quick-preview, reset and paint-brush buttons, and
// Apply and Cancel. Every parameter change of an attached effect reaches the
// preview through refreshPreview (the panel is the effect refresh listener):
// in the open quick preview, else through the main window's preview timer.
//
// What it needs of the main window it asks through EffectPanelHost.

#include <cstdint>

#include "EffectModel.h"
#include "GFunctor.h"
#include "GcContainer.h"
#include "PreviewBoxDlgListener.h"

class GcButton;
class GcComboBox;
class GcTrackBar;
class GSkin;
class TComponent;
class TPreviewBoxDlg;

namespace GH {
class Layer;
}  // namespace GH

class EffectPanelHost {
public:
    virtual ~EffectPanelHost() = default;
    virtual void restartPreviewTimer() = 0;
    virtual void applyEffect() = 0;
    virtual void closeEffect() = 0;
    virtual void setEffectPaintMode(bool on) = 0;
    // The owner of the quick preview, disabled while it is open.
    virtual TComponent* mainWindow() = 0;
    virtual void setMainWindowEnabled(bool on) = 0;
    // The active layer (or the background) of the active picture window.
    virtual GH::Layer* previewLayer() = 0;
    // The layer's effect area, moved by its position, invalidated in the
    // active picture window.
    virtual void invalidateEffectArea(GH::Layer* layer) = 0;
    virtual void countUsage(const char* counter) = 0;
    // A new effect of the id without preset, or none.
    virtual GH::Effect* createEffect(EffectId id) = 0;
    // The skin of the quick-preview, reset and paint-brush pictures.
    virtual GSkin* iconsSkin() = 0;
};

class TEffectParameterDlg : public GcContainer, public EffectRefreshListener, public PreviewBoxDlgListener {
public:
    // Made without an owner; the main window places it. The host is lent.
    TEffectParameterDlg(GcContainer* owner, EffectPanelHost* host);
    ~TEffectParameterDlg() override;

    // The layer whose attached effect the panel shows (lent), or none.
    void setObject(GH::Layer* layer);
    GH::Layer* getObject() const { return m_object; }

    void refreshPreview() override;
    void quickPreviewClosed(bool accepted) override;
    // Preferred width 212; the height of what the panel shows.
    void updateSize();
    void enableButtons(bool on);
    void resetParams();
    void openQuickPreview();

    TPreviewBoxDlg* quickPreview() const { return m_quickPreview; }
    // The effect of the current object, or none.
    GH::Effect* currentEffect() const;

    GcComboBox* blendBox;
    GcTrackBar* transparencyBar;
    GcButton* fastPreviewButton;
    GcButton* resetButton;
    GcButton* paintButton;
    GcButton* applyButton;
    GcButton* cancelButton;

private:
    void layoutControls();
    void clearListeners(GH::Layer* layer);

    void blendBoxChange(GcComboBox* box);
    void transparencyChange(GcTrackBar* bar, bool tracking);
    void paintClicked(GcButton* button);
    void fastPreviewClicked(GcButton* button);
    void resetClicked(GcButton* button);
    void applyClicked(GcButton* button);
    void cancelClicked(GcButton* button);
    void mixOpChanged(GH::Layer* layer);
    void transparencyChanged(GH::Layer* layer);
    void paintModeChanged(GH::Layer* layer);
    void layerGone(GH::Layer* layer);

    EffectPanelHost* m_host;
    GH::Layer* m_object = nullptr;
    // The layer-goes-away listener on the current object (owned by it).
    GFunctorBase1_void<GH::Layer*>* m_goneListener = nullptr;
    // The effect's panel in the panel's window; the effect frees it (on
    // being detached, or replaced), which the watch reports at once.
    InternEffectPanel* m_shownPanel = nullptr;
    class PanelWatch;
    PanelWatch* m_panelWatch;
    void showPanel(InternEffectPanel* panel);
    void hidePanel();
    TPreviewBoxDlg* m_quickPreview = nullptr;
    bool m_refreshSuspended = false;
};
