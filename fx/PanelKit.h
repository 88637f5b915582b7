#pragma once
// The kit the effects' parameter panels are made of.
//
// A panel is an InternEffectPanel form whose resource is built from a table
// in code: FormSpec gives the caption, the client size, the labels (their
// texts from the string table, a colon appended where asked) and the VCL
// track bars (range, start, page size, tick frequency and the name of the
// panel method their OnChange is bound to, through the panel class's method
// table). The panel's file registers the table under its resource name with
// PANELKIT_REGISTER_FORM, its constructor passes that name to
// InternEffectPanel, takes the built controls with Published<T> and makes its
// integer edits with addIntEdit (float edits with addFloatEdit, colour
// buttons with addColorButton), then calls removeSelRanges.
//
// A track bar and the integer edit beside it are one BarEdit: the bar's
// change shows the position in the edit (TIntEdit::SetPosition fires
// nothing), stores it in the effect's field and notifies the effect once; a
// change the user typed into the edit (its modified flag set) moves the bar,
// stores the bar's position and notifies once. Neither stores while the
// effect fills its panel (InternEffect::updating), so a value the bar cannot
// show (a larger Sigma from a preset) is shown clamped and kept as it is.
// show() is the updateControls step: the field into bar and edit, a float
// truncated toward zero. A pair with its own rule (a float edit beside a bar
// of hundredths, say) is written in the panel with filling() and
// addFloatEdit.
//
//   const panelkit::FormSpec kForm = {"Caption", 210, 53,
//       {{"RadiusLabel", 16, 8, 49921, false}},
//       {{"ValueBar", 0, 24, 161, 25, 1, 100, 2, 16, 5, "ValueBarChange"}}};
//   PANELKIT_REGISTER_FORM("TFXEXAMPLEDLG", kForm, TFxExampleDlg::methods());
//
//   TFxExampleDlg::TFxExampleDlg(FxExample* fx) : InternEffectPanel(fx, "TFXEXAMPLEDLG")
//   {
//       valueEdit = panelkit::addIntEdit(this, {"ValueEdit", 168, 24, 33, 21, 1, 100, 2, 0});
//       valueEdit->OnChange = TNotifyEvent(this, &TFxExampleDlg::ValueEditChange);
//       value = panelkit::BarEdit(this, Published<TTrackBar>(this, "ValueBar"), valueEdit);
//       panelkit::removeSelRanges(this);
//   }
//   void TFxExampleDlg::ValueBarChange(TObject*) { value.barChanged(fx()->sigma); }
//   void TFxExampleDlg::ValueEditChange(TObject*) { value.editChanged(fx()->sigma); }
//   void TFxExampleDlg::updateControls() { value.show(fx()->sigma); }
//
//   FxExample::FxExample() { setPanel(new TFxExampleDlg(this)); initParams(); }
//
// The effect makes its panel (no owner, bound to it) before initParams,
// which fills it; the effect deletes it. Tests and ghtool find controls by
// name, so every control gets one (the edits too).

#include <vector>

#include "EffectModel.h"
#include "VclButtons.h"
#include "VclComCtrls.h"
#include "VclForm.h"
#include "VclNumEdits.h"
#include "VclStdCtrls.h"

namespace panelkit {

struct LabelSpec {
    const char* name;
    int left, top;
    int text;            // string-table number
    bool colon = false;  // ":" appended
    bool alignRight = false;  // left is the label's right edge
};

struct BarSpec {
    const char* name;
    int left, top, width, height;
    int min, max, position;
    int pageSize;   // 0 keeps the bar's default
    int frequency;  // ticks every so many steps
    const char* onChange = nullptr;  // a method of the panel's table, or none
    int lineSize = 0;                // 0 keeps the bar's default
    int tabOrder = -1;               // -1: the order of the table
};

struct CheckSpec {
    const char* name;
    int left, top, width, height;
    int text;                       // string-table number
    const char* onClick = nullptr;  // a method of the panel's table, or none
};

struct FormSpec {
    const char* caption;
    int clientWidth, clientHeight;
    std::vector<LabelSpec> labels;
    std::vector<BarSpec> bars;
    int captionText = 0;  // a string-table number in place of caption
    std::vector<CheckSpec> checks = {};  // after the bars, unticked
};

struct EditSpec {
    const char* name;
    int left, top, width, height;
    int min, max, position;
    int tabOrder;
};

// The form of the table: caption, client size, then the labels, the bars
// and the check boxes in table order (their tab order is their order, where
// a bar names none).
void buildForm(TCustomForm* form, const FormSpec& layout);

template <const FormSpec& Spec>
void buildFrom(TCustomForm* form)
{
    buildForm(form, Spec);
}

#define PANELKIT_CONCAT2(a, b) a##b
#define PANELKIT_CONCAT(a, b) PANELKIT_CONCAT2(a, b)
// Registers the form builder of the table (a namespace-scope object with
// static storage) under the resource name.
#define PANELKIT_REGISTER_FORM(resource, layout, methods)                                              \
    const TFormBuilderRegistration PANELKIT_CONCAT(panelKitRegistration, __LINE__)(                   \
        resource, &panelkit::buildFrom<layout>, &(methods))

struct FloatEditSpec {
    const char* name;
    int left, top, width, height;
    float min, max, position;
    int tabOrder;
};

// A TIntEdit on the panel at its place, size and tab order, with its range
// and position; its OnChange is the caller's to set.
TIntEdit* addIntEdit(TWinControl* panel, const EditSpec& layout);
// The same for a TFloatEdit (whose OnChange hears its own writes too).
TFloatEdit* addFloatEdit(TWinControl* panel, const FloatEditSpec& layout);

struct ButtonSpec {
    const char* name;
    int left, top, width, height;
    int tabOrder;
};

// A colour button: a TBitBtn at its place, size and tab order whose 25 × 17
// glyph shows a colour (see showColor); its OnClick is the caller's to set.
TBitBtn* addColorButton(TWinControl* panel, const ButtonSpec& layout);
// The glyph of a colour button for a Windows colour value (red in the low
// byte): a dark grey frame on the transparent key colour, the rectangle
// (3, 2)-(22, 15) filled with the colour. A colour equal to the usual key
// gets another key, so that no colour draws as transparent.
void drawColorGlyph(TBitmap* glyph, uint32_t colorRef);
// The button shows the colour (0x00RRGGBB, the top byte ignored) as the
// display shows it (InternEffectPanel::displayColor).
void showColor(const InternEffectPanel* panel, TBitBtn* button, uint32_t colour);
// The colour dialog from field: on OK the answer (alpha 255) is stored, the
// effect fills its panel again and is notified, and the answer is true; a
// cancelled dialog leaves everything as it was.
bool pickColorInto(InternEffectPanel* panel, int32_t& field);

// True while the panel's effect fills the panel (or it has none): the
// handlers store nothing then.
bool filling(const InternEffectPanel* panel);

// A check box's click: its state into field and the effect notified, unless
// the effect fills its panel.
void boxClicked(InternEffectPanel* panel, const TCheckBox* box, bool& field);

// removeSelRange for every track bar the panel owns.
void removeSelRanges(TWinControl* panel);

class BarEdit {
public:
    BarEdit() = default;
    BarEdit(InternEffectPanel* panel, TTrackBar* bar, TIntEdit* edit) : m_panel(panel), m_bar(bar), m_edit(edit)
    {
    }

    void barChanged(float& field);
    void barChanged(int& field);
    void editChanged(float& field);
    void editChanged(int& field);
    void show(float field) const;
    void show(int field) const;

    TTrackBar* bar() const { return m_bar; }
    TIntEdit* edit() const { return m_edit; }

private:
    template <class T>
    void barChangedTo(T& field);
    template <class T>
    void editChangedTo(T& field);

    InternEffectPanel* m_panel = nullptr;
    TTrackBar* m_bar = nullptr;
    TIntEdit* m_edit = nullptr;
    // While the edit moves the bar, the bar's handler leaves it to the edit's.
    bool m_fromEdit = false;
};

}  // namespace panelkit
