#pragma once
// The effect class family. PresetModel holds an effect's parameters as named
// values; GH::Effect adds identity, apply, the descriptor table, the panel,
// presets and progress (and is the picture model's Effect, so a layer can
// carry it); InternEffect is what every built-in effect shares;
// InternEffectNoParams serves the effects without parameters.
//
// Life cycle of a built-in effect with parameters: the constructor creates
// its panel (setPanel) and calls initParams, which sets the defaults, stores
// them as the two remembered sets and fills the panel while `updating` is
// set. A panel control writes the effect's field and calls notifyChanged;
// paramsChanged then compares the exported set with `current` and, when it
// changed and the effect is not updating its own panel, asks the installed
// refresh listener (the main window's effect panel) for a new preview.

#include <cstdint>

#include "Effect.h"
#include "EffectEnv.h"
#include "GParamSet.h"
#include "GString.h"
#include "VclForm.h"

class EffectParamTable;
class InternEffect;

class PresetModel {
public:
    virtual ~PresetModel() = default;
    virtual void exportParams(GParamSet& params) const = 0;
    virtual void importParams(const GParamSet& params) = 0;
    virtual void setDefaults() = 0;

    GString name;
    GParamSet current;
    GParamSet remembered1;
    GParamSet remembered2;
};

class EffectControlPanelListener {
public:
    virtual ~EffectControlPanelListener() = default;
    // A panel control changed a parameter.
    virtual void controlPanelChanged() = 0;
};

// Who refreshes the preview after a parameter change: the main window's
// effect panel, installed by the GUI (a recorder in the tests).
class EffectRefreshListener {
public:
    virtual ~EffectRefreshListener() = default;
    virtual void refreshPreview() = 0;
};

// Installs the listener (not owned; null for none); returns the previous one.
EffectRefreshListener* setEffectRefreshListener(EffectRefreshListener* listener);

// The parameter panel of an effect: a borderless form without a caption bar
// in the configuration's form colour, made without an owner and bound to its
// effect, which frees it. Concrete panels derive from it (built from a form
// resource or in code) and implement updateControls; the helpers are what
// every concrete panel uses.
class InternEffectPanel : public TForm {
    VCL_CLASS(InternEffectPanel, TForm)

public:
    explicit InternEffectPanel(InternEffect* effect);
    // The form that the builder registered under the resource name builds;
    // its client size stays when the border goes.
    InternEffectPanel(InternEffect* effect, const char* resource);
    ~InternEffectPanel() override;

    // Sets every control from the effect's fields.
    virtual void updateControls() = 0;

    // Clears the selection-range style (TBS_ENABLESELRANGE) of the track
    // bar's window, so that it draws no selection range; every panel calls it
    // for each of its track bars.
    static void removeSelRange(HWND trackBar);
    // Tells the effect that a control changed a parameter.
    void notifyChanged();
    // 0x00RRGGBB through the display tables of the effect's environment.
    uint32_t displayColor(uint32_t colour) const;
    uint32_t pickColor(uint32_t colour);
    void pickGradient(uint32_t* samples);

    InternEffect* effect;  // lent

private:
    void setUp();
};

namespace GH {

class Effect : public ::Effect, public PresetModel, public EffectControlPanelListener {
public:
    Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // One overrider for both bases' parameter operations.
    void exportParams(GParamSet& params) const override = 0;
    void importParams(const GParamSet& params) override = 0;

    EffectId id() const override = 0;
    // Menu group code; 0 for none.
    virtual int16_t group() const = 0;
    virtual bool isHidden() const { return false; }
    GString name() const override = 0;
    virtual bool hasParams() const = 0;
    int margin() const override = 0;
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override = 0;
    // The descriptor table filled with the default values, or none for an
    // effect that cannot be a batch step.
    virtual EffectParamTable* paramTable() = 0;
    // Takes the values from the (possibly edited) descriptor table.
    virtual void applyParamTable() {}
    virtual InternEffectPanel* panel() = 0;
    virtual void restoreParams() = 0;
    void updatePanel() override = 0;
    virtual bool copyParamsFrom(const Effect& other) = 0;
    virtual void applyPreset(int n) = 0;
    bool isNeutral() const override { return false; }
    virtual void disableProgress();

    // total > 0 opens a run and reports (0, total); 0 switches progress off
    // for good.
    void beginProgress(int total);
    // Reports at even percentages of an open run.
    void stepProgress(int done);
    // Closes the run and hides the bar.
    void endProgress() override;

    int progressTotal() const { return m_progressTotal; }

    EffectEnvStd env;

private:
    int m_progressTotal = 0;
};

}  // namespace GH

class InternEffect : public GH::Effect {
public:
    InternEffect() = default;
    // The panel goes first.
    ~InternEffect() override;

    bool hasParams() const override { return false; }
    int margin() const override { return 0; }
    EffectParamTable* paramTable() override { return nullptr; }
    bool apply(const ClipRect&, PixMapARGB32&, const PixMapARGB32&, const PixChannel*) override { return false; }
    InternEffectPanel* panel() override { return m_panel; }
    void restoreParams() override;
    void updatePanel() override;
    bool copyParamsFrom(const GH::Effect& other) override;
    void applyPreset(int n) override;
    void controlPanelChanged() override { paramsChanged(); }

    // Sets the fields of preset n; unknown numbers change nothing.
    virtual void loadPreset(int n) { (void)n; }
    virtual void paramsChanged();

    bool updating() const { return m_updating; }

    // Copies the text of a string-table id into a 64-byte name field, cut to
    // 63 bytes on a character boundary.
    static void loadParamName(char* name, int stringId);

protected:
    // Defaults, the two remembered sets, the panel filled; updating ends.
    void initParams();
    // Takes the panel the derived constructor created (owned).
    void setPanel(InternEffectPanel* panel);

private:
    InternEffectPanel* m_panel = nullptr;
    bool m_updating = true;
};

class InternEffectNoParams : public InternEffect {
public:
    void exportParams(GParamSet&) const override {}
    void importParams(const GParamSet&) override {}
    void setDefaults() override {}
};
