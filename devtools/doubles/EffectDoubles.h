#pragma once
// Small stand-ins for the folders above the picture model (effects, the
// effect service, brush, gradient store and panel, paint colour, effect
// sessions), shared by the tests and ghtool. Each does the least its
// interface promises and counts or logs what a test wants to see.

#include <cstdint>
#include <string>

#include "Brush.h"
#include "Effect.h"
#include "GColor.h"
#include "GradientSource.h"
#include "PictureInterfaces.h"

namespace doubles {

// An effect with one Int parameter "Amount". With the paint effect's id
// (the default) the layer does the work itself and apply is never called;
// with any other id apply writes the source's colours inverted (alpha kept)
// into the target's rectangle, ignoring the mask, which the layer's mix
// applies. Every live instance counts in alive().
class EffectDouble : public Effect {
public:
    explicit EffectDouble(EffectId id = kFxPaintId, int amount = 0);
    ~EffectDouble() override;

    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    EffectId id() const override { return m_id; }
    int margin() const override { return marginPixels; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    void updatePanel() override { log += "U"; }
    bool isNeutral() const override { return m_amount == 0; }
    GString name() const override;
    void endProgress() override { log += "E"; }

    int amount() const { return m_amount; }
    // What margin() answers (0 as every effect until set).
    int marginPixels = 0;
    // "A" apply (with the rectangle in applied), "E" endProgress, "U"
    // updatePanel, "I" importParams.
    std::string log;
    ClipRect applied;

    static int alive();

private:
    EffectId m_id;
    int m_amount;
};

// Makes EffectDouble for the paint effect and for id 1 (the inverting
// one); none for other ids. A preset other than -1 becomes the amount.
// Plug-in 1 ("Invert") inverts the colours of the rectangle (alpha kept); another
// number, or a rectangle not inside the image, runs nothing (false).
class EffectSrvDouble : public EffectSrv {
public:
    Effect* createEffect(EffectId id, int preset) override;
    bool runPlugin(GH::Layer* layer, const ClipRect& rect, int plugin) override;
    // "Invert" for plug-in 1, else empty.
    GString pluginName(int plugin) const override;
    int pluginRuns = 0;
};

// A warp dialog of one layer whose finished warp swaps red and blue over
// the whole image; counts its applies.
class WarpFormDouble : public TWarpForm {
public:
    explicit WarpFormDouble(GH::Layer* layer) : m_layer(layer) {}
    void apply() override;
    int applies = 0;

private:
    GH::Layer* m_layer;
};

// A mask-file reader: "missing" fails; any other name selects the
// rectangle (1, 1, 5, 4), replacing the selection.
class SelectionLoaderDouble : public SelectionLoader {
public:
    bool loadSelection(const GString& fileName, GH::Picture* picture) override;
    GString lastName;
};

// A brush that dabs nothing: it keeps the last segment it was given.
class BrushDouble : public ::Brush {
public:
    explicit BrushDouble(int size = 5) : m_size(size) {}
    int width() const override { return m_size; }
    int height() const override { return m_size; }
    void beginStroke() override {}
    void resetLastPoint() override {}
    bool hasNoLastPoint() const override { return true; }
    ClipRect segmentBounds(const GPoint& from, const GPoint& to, const Effect* effect) override;
    bool drawLine(GH::Layer* layer, int x0, int y0, int x1, int y1, uint8_t mode, bool paintEffect) override;

    GH::Layer* layer = nullptr;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint8_t mode = 0;
    bool paintEffect = false;
    int calls = 0;

private:
    int m_size;
};

// One gradient whose colour at position i of 0 .. t has the transparency
// 255 - 255 * i / t (integer division; 0 for t = 0), so that it is opaque
// at the end; red 255 * i / t, green 64, blue 255 - red.
class GradientsDouble : public GradientSource {
public:
    const GradientRef* current() const override { return hasCurrent ? &m_gradient : nullptr; }
    uint32_t colorAt(const GradientRef* gradient, int low, int high, int position) const override;

    bool hasCurrent = true;

private:
    GradientRef m_gradient;
};

struct GradientPanelDouble : public GradientToolModeDlg {
    int fillType() const override { return type; }
    bool limitColors() const override { return limit; }
    int colorCount() const override { return count; }
    bool repeat() const override { return repeatOn; }
    int repetitions() const override { return reps; }

    int type = GradientLinear;
    bool limit = false;
    int count = 255;
    bool repeatOn = false;
    int reps = 0;
};

struct PaintColorDouble : public PaintColorSource {
    GColor paintColor() const override { return colour; }
    GColor colour = GColor(0, 0, 0, 255);
};

struct EffectSessionDouble : public EffectSessionQuery {
    bool isEffectSessionOpen() const override { return open; }
    bool open = false;
};

// Installs the gradient store, paint colour, effect-session query and
// effect service doubles for its lifetime, and the previous ones again
// after.
class InstalledServices {
public:
    InstalledServices();
    ~InstalledServices();
    InstalledServices(const InstalledServices&) = delete;
    InstalledServices& operator=(const InstalledServices&) = delete;

    GradientsDouble gradients;
    PaintColorDouble paintColor;
    EffectSessionDouble session;
    EffectSrvDouble effects;
    SelectionLoaderDouble selectionLoader;

private:
    GradientSource* m_oldGradients;
    PaintColorSource* m_oldPaintColor;
    EffectSessionQuery* m_oldSession;
    EffectSrv* m_oldEffects;
    SelectionLoader* m_oldSelectionLoader;
};

}  // namespace doubles
