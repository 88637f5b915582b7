#pragma once
// The tool option panels: ToolParamsDlg is the base every panel derives
// from, and SelToolModeDlg, PaintFxModeDlg and MagicWandToolModeDlg are the
// parts several panels share. A concrete panel derives from ToolParamsDlg
// and the parts it needs, makes its own controls without parent and lists
// them (with dividers between groups) in its bar components, which the tool
// parameter bar places in one row. The panel container itself is never
// shown. Control values live for the run.

#include <cstdint>

#include "GcContainer.h"
#include "GString.h"

class GcButton;
class GcButtonGroup;
class GcComboBox;
class GcImage;
class GcLabel;
class GcNumEdit;
class GSkin;

class ToolParamsDlg : public GcContainer {
public:
    // Without layout manager, both lists empty; the tools pass none.
    explicit ToolParamsDlg(GcContainer* parent = nullptr);
    ~ToolParamsDlg() override;

    // The components the bar shows, left to right (not owned: each panel
    // deletes what it made).
    GcComponentVector& barButtons() { return m_barButtons; }
    const GcComponentVector& barButtons() const { return m_barButtons; }
    // Components the bar places after them; left empty by every panel so far.
    GcComponentVector& extraComponents() { return m_extraComponents; }
    const GcComponentVector& extraComponents() const { return m_extraComponents; }

    // Every bar component enabled or disabled.
    void setButtonsEnabled(bool enabled);
    // The main window lays the bar out again (after components were shown,
    // hidden or resized).
    void relayoutBar();
    // A new image owned by the panel showing the divider snippet.
    GcImage* createDivider();

private:
    GcComponentVector m_barButtons;
    GcComponentVector m_extraComponents;
};

// The selection combine mode: New, Add and Subtract in one group, New down.
class SelToolModeDlg {
public:
    SelToolModeDlg();
    virtual ~SelToolModeDlg();
    SelToolModeDlg(const SelToolModeDlg&) = delete;
    SelToolModeDlg& operator=(const SelToolModeDlg&) = delete;

    // 0 new, 1 add, 2 subtract.
    uint8_t selectionOperation() const;
    // The button of 0, 1 or 2 down; other values are ignored.
    void setSelectionOperation(int operation);

    GcButton* newButton() const { return m_new; }
    GcButton* addButton() const { return m_add; }
    GcButton* subtractButton() const { return m_subtract; }

private:
    GcButtonGroup* m_group = nullptr;
    GcButton* m_new;
    GcButton* m_add;
    GcButton* m_subtract;
    GSkin* m_skin;
};

// The blend mode of the paint layer and its transparency.
class PaintFxModeDlg {
public:
    PaintFxModeDlg();
    virtual ~PaintFxModeDlg();
    PaintFxModeDlg(const PaintFxModeDlg&) = delete;
    PaintFxModeDlg& operator=(const PaintFxModeDlg&) = delete;

    // The MixOp code 0 .. 18, the index of the chosen blend mode.
    int mixOp() const;
    // 0 .. 100.
    int transparency() const;

    GcComboBox* mixOpBox() const { return m_mixOp; }
    GcNumEdit* transparencyEdit() const { return m_transparency; }

private:
    GcComboBox* m_mixOp;
    GcNumEdit* m_transparency;
};

// The colour tolerances of the magic wand and the flood fill, in RGB or HSB
// with a set of values kept for each.
class MagicWandToolModeDlg {
public:
    struct ToleranceParams {
        uint32_t colour = 0;  // the reference colour; the tool fills it in
        int tolerance1 = 0;
        int tolerance2 = 0;
        int tolerance3 = 0;
        bool hsb = false;
    };

    MagicWandToolModeDlg();
    virtual ~MagicWandToolModeDlg();
    MagicWandToolModeDlg(const MagicWandToolModeDlg&) = delete;
    MagicWandToolModeDlg& operator=(const MagicWandToolModeDlg&) = delete;

    // Once from each concrete panel: HSB 33, 33, 33 shown, RGB 10, 10, 10 kept.
    void initTolerances();
    // The labels and edits follow the mode box, keeping the values shown as
    // the other mode's.
    void modeChanged();
    // The mode box's callback: modeChanged, then the bar is laid out again.
    void onModeChanged(GcComboBox* box);
    ToleranceParams toleranceParams() const;

    GcLabel* captionLabel() const { return m_caption; }
    GcComboBox* modeBox() const { return m_mode; }
    GcLabel* label(int i) const { return m_labels[i]; }
    GcNumEdit* edit(int i) const { return m_edits[i]; }

private:
    int m_rgb[3] = {0, 0, 0};
    int m_hsb[3] = {0, 0, 0};
    GcComboBox* m_mode;
    GcLabel* m_caption;
    GcLabel* m_labels[3];
    GcNumEdit* m_edits[3];
};
