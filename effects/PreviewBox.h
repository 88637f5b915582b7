#pragma once
// The before/after preview panel: the unaltered image and the result side by
// side (or the result alone) at 31 zoom steps from 1:16 to 16:1, panned by
// dragging. The after view is computed on a worker thread, one visible source
// row at a time, so only what is on screen is ever evaluated.
//
// Zoom step z: f = z - 14 source pixels per display pixel for z >= 15, else
// 1 / (16 - z); 15 is 1:1. Rendering steps in 16.16 fixed point.
//
// Threads: every handler, the layout and the before view run on the GUI
// thread; the worker renders the after view. Requests coalesce (an auto-reset
// event: a running pass plus at most one more). The worker's mutex is held
// for a pass and wherever the view bitmaps change size. Zoom and offsets are
// atomics that a pass reads once at its start; a pass that sees a change half
// made renders one stale frame, which the next pass replaces.
//
// Source, mask, provider and environment are lent and must outlive the box.

#include <atomic>
#include <cstdint>
#include <string>

#include "GGeometry.h"
#include "GSyncObject.h"
#include "MixOp.h"
#include "VclButtons.h"
#include "VclExtCtrls.h"
#include "VclThread.h"
#include "VclTimer.h"

class EffectCallbackProvider;
class EffectEnv;
class PixChannel;
class PixMapARGB32;
class TPreviewBoxEx3;

class TPreviewBoxEx3Thread : public TThread {
    VCL_CLASS(TPreviewBoxEx3Thread, TThread)

public:
    // Created suspended, one step below normal priority, not freed on
    // termination; the ready event is set once at the end.
    explicit TPreviewBoxEx3Thread(TPreviewBoxEx3* box);
    ~TPreviewBoxEx3Thread() override;

    GMutex mutex{true};
    // Reset at the start of a pass, set at its end; nothing waits on it.
    TEvent* readyEvent;

protected:
    void Execute() override;

private:
    TPreviewBoxEx3* m_box;
};

class TPreviewBoxEx3 : public TCustomPanel {
    VCL_CLASS(TPreviewBoxEx3, TCustomPanel)

public:
    explicit TPreviewBoxEx3(TComponent* owner);
    // Stops the timer and the worker (waiting for a running pass) before
    // anything the worker reads goes away.
    ~TPreviewBoxEx3() override;

    int GetZoom() const { return m_zoom.load(); }
    // Clamped to 0..30; neither moves the zoom bar nor renders.
    void SetZoom(int zoom);

    // Effect mode: the result is a copy of the source owned by the box; each
    // visible row is computed by the provider and mixed over the source
    // through the mask with the transparency and blend mode. rect is the
    // rectangle of interest (left, top, right, bottom; its extent counts one
    // pixel more each way); width .. top place the box.
    void startEffectPreview(const ClipRect& rect, const PixMapARGB32* source, const PixChannel* mask,
                            int transparency, MixOp mixOp, EffectCallbackProvider* provider, int width, int height,
                            int left, int top);
    // Comparison mode: after is lent and shown as it is; the caller renders
    // into it and calls requestRender.
    void startComparison(const ClipRect& rect, const PixMapARGB32* before, PixMapARGB32* after, EffectEnv* env,
                         int width, int height, int left, int top);
    void fitZoom(const ClipRect& rect, int width, int height, int left, int top);
    // The after view follows 150 ms after the last resize.
    void resize(int width, int height);
    // One more pass of the after view.
    void requestRender();

    // Class-wide view mode (double view at first); setting it changes no
    // open box.
    static bool singleView();
    static void setSingleView(bool on);
    // The display names of the 19 blend modes (text 49810, one a line; a
    // missing line is empty), loaded once.
    static const std::string& mixOpName(int code);

    // Handlers of the children.
    void ZoomInBtnClick(TObject* sender);
    void ZoomOutBtnClick(TObject* sender);
    void SingleBtnClick(TObject* sender);
    void DoubleBtnClick(TObject* sender);
    void ZoomBarScroll(TObject* sender, TScrollCode code, int& position);
    void ImageMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void ImageMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void ResizeTimerTimer(TObject* sender);

    // The state, for tools and tests.
    double centreX() const { return m_centreX; }
    double centreY() const { return m_centreY; }
    int offsetX() const { return m_offsetX.load(); }
    int offsetY() const { return m_offsetY.load(); }
    int viewWidth() const { return m_viewWidth; }
    int viewHeight() const { return m_viewHeight; }
    bool dragging() const { return m_lastX != kNoDrag; }
    int lastX() const { return m_lastX; }
    int lastY() const { return m_lastY; }
    // Finished worker passes, and the provider calls of the last one.
    int passes() const { return m_passes.load(); }
    int lastPassRows() const { return m_lastPassRows.load(); }
    // No pass runs and none is pending.
    bool renderIdle() const;

    TImage* BeforeImage;
    TImage* AfterImage;
    TScrollBar* ZoomBar;
    TSpeedButton* ZoomInBtn;
    TSpeedButton* ZoomOutBtn;
    TSpeedButton* SingleBtn;
    TSpeedButton* DoubleBtn;
    TBevel* BeforeFrame;
    TBevel* AfterFrame;
    TLabel* BeforeLabel;
    TLabel* AfterLabel;
    TLabel* ZoomLabel;
    TLabel* StatusLabel;

private:
    friend class TPreviewBoxEx3Thread;
    static constexpr int kNoDrag = 0x7FFFFFFF;

    void applyZoom();
    void zoomChanged();
    // Visibility and the places of the children; the view bitmaps take the
    // view size (the after one white) under the worker's mutex unless the
    // caller holds it.
    void layout(bool mutexHeld);
    void renderBefore();
    void renderAfter();  // the worker's pass
    // One view of the map into the bitmap rows; effect mode computes the
    // after rows first. Returns the provider calls.
    int renderImage(uint8_t* rows, int stride, int vw, int vh, int zoom, int ox, int oy, PixMapARGB32* map,
                    bool computeRows);
    double factor(int zoom) const;

    TPreviewBoxEx3Thread* m_worker = nullptr;
    TEvent* m_previewEvent = nullptr;
    TTimer* m_resizeTimer = nullptr;

    std::atomic<int> m_zoom{15};
    std::atomic<int> m_offsetX{0};
    std::atomic<int> m_offsetY{0};
    double m_centreX = 0.0;
    double m_centreY = 0.0;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    int m_lastX = kNoDrag;
    int m_lastY = kNoDrag;

    // The after bitmap as the worker writes it, set under the mutex.
    uint8_t* m_afterRows = nullptr;
    int m_afterStride = 0;
    HWND m_handle = 0;
    TRect m_afterBounds;

    const PixMapARGB32* m_source = nullptr;
    PixMapARGB32* m_result = nullptr;
    bool m_resultBorrowed = true;
    const PixChannel* m_mask = nullptr;
    int m_transparency = 0;
    MixOp m_mixOp = 0;
    EffectCallbackProvider* m_provider = nullptr;
    EffectEnv* m_env = nullptr;

    std::atomic<int> m_requested{0};
    std::atomic<int> m_served{0};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_passes{0};
    std::atomic<int> m_lastPassRows{0};
};
