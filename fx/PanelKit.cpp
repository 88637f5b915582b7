/*
 * Builds effect panels from tables and carries values between their controls and the effect's
 * fields. buildForm makes labels, track bars and check boxes, each owned by the form, and binds
 * handlers by method name; the add functions then put edits and colour buttons on the panel. After
 * that, a control's change passes through filling, is stored in a field and ends in notifyChanged,
 * while show carries a field back into the controls. The handlers store nothing while the effect
 * is updating, so filling a panel does not write back to the effect.
 */
#include "PanelKit.h"

#include "GResString.h"
#include "VclStdCtrls.h"

namespace panelkit {

void buildForm(TCustomForm* form, const FormSpec& layout)
{
    // A nonzero captionText wins over caption. The loaded string is a temporary that lives until
    // SetCaption returns.
    form->SetCaption(layout.captionText ? LoadRStr(layout.captionText).c_str() : layout.caption);
    form->SetClientWidth(layout.clientWidth);
    form->SetClientHeight(layout.clientHeight);
    for (const LabelSpec& l : layout.labels) {
        auto* label = new TLabel(form);
        label->SetName(l.name);
        label->SetParent(form);
        label->SetLeft(l.left);
        label->SetTop(l.top);
        label->SetAutoSize(true);
        GString text = LoadRStr(l.text);
        if (l.colon)
            text += ":";
        label->SetCaption(text.c_str());
        if (l.alignRight) {
            // The width is final only now that the caption is set and the label has sized itself:
            // a right edge of 100 and a width of 30 put the left at 70.
            label->SetAlignment(taRightJustify);
            label->SetLeft(l.left - label->GetWidth());
        }
    }
    for (const BarSpec& b : layout.bars) {
        auto* bar = new TTrackBar(form);
        bar->SetName(b.name);
        bar->SetParent(form);
        bar->SetBounds(b.left, b.top, b.width, b.height);
        // The range comes before the position, which would otherwise be limited by the bar's
        // default range.
        bar->SetMax(b.max);
        bar->SetMin(b.min);
        bar->SetPosition(b.position);
        if (b.pageSize > 0)
            bar->SetPageSize(b.pageSize);
        bar->SetFrequency(b.frequency);
        if (b.lineSize > 0)
            bar->SetLineSize(b.lineSize);
        // Bound last: setting the start calls no handler of a panel that is
        // still being made.
        if (b.onChange)
            form->BindMethod(b.onChange, bar->OnChange);
    }
    for (const CheckSpec& c : layout.checks) {
        auto* box = new TCheckBox(form);
        box->SetName(c.name);
        box->SetParent(form);
        box->SetBounds(c.left, c.top, c.width, c.height);
        box->SetCaption(LoadRStr(c.text).c_str());
        if (c.onClick)
            form->BindMethod(c.onClick, box->OnClick);
    }
    // A second pass, since a tab place counts among siblings and they must all exist first. The
    // bars are found again by the names they were given above.
    for (const BarSpec& b : layout.bars)
        if (b.tabOrder >= 0)
            static_cast<TWinControl*>(form->FindComponent(b.name))->SetTabOrder(b.tabOrder);
}

namespace {

template <class Edit, class Spec>
Edit* addEdit(TWinControl* panel, const Spec& layout)
{
    auto* edit = new Edit(panel);
    edit->SetName(layout.name);
    edit->SetParent(panel);
    edit->SetBounds(layout.left, layout.top, layout.width, layout.height);
    edit->SetMax(layout.max);
    edit->SetMin(layout.min);
    edit->SetPosition(layout.position);
    // editChangedTo ignores an unmodified edit, so the starting position must not count as typed.
    edit->SetModified(false);
    edit->SetTabOrder(layout.tabOrder);
    return edit;
}

}  // namespace

TIntEdit* addIntEdit(TWinControl* panel, const EditSpec& layout)
{
    return addEdit<TIntEdit>(panel, layout);
}

TFloatEdit* addFloatEdit(TWinControl* panel, const FloatEditSpec& layout)
{
    return addEdit<TFloatEdit>(panel, layout);
}

TBitBtn* addColorButton(TWinControl* panel, const ButtonSpec& layout)
{
    auto* button = new TBitBtn(panel);
    button->SetName(layout.name);
    button->SetParent(panel);
    button->SetBounds(layout.left, layout.top, layout.width, layout.height);
    button->SetCaption("");
    button->SetTabOrder(layout.tabOrder);
    drawColorGlyph(button->GetGlyph(), 0);
    return button;
}

void drawColorGlyph(TBitmap* glyph, uint32_t colorRef)
{
    constexpr int kWidth = 25, kHeight = 17;
    // The glyph's transparent colour is the one at its bottom left.
    const TColor fill = TColor(colorRef & 0xFFFFFFu);
    // The key shows only outside the frame, bottom left pixel included; an olive fill therefore
    // switches the key to teal.
    const TColor key = fill == clOlive ? clTeal : clOlive;
    glyph->SetPixelFormat(pf32bit);
    glyph->SetSize(kWidth, kHeight);
    TCanvas* canvas = glyph->GetCanvas();
    canvas->GetBrush()->SetColor(key);
    canvas->FillRect(TRect(0, 0, kWidth, kHeight));
    canvas->GetBrush()->SetColor(clDkGray);
    // Right and bottom are exclusive: the frame covers columns 2 to 22 and rows 1 to 15, and the
    // fill below starts one pixel inside it.
    canvas->FrameRect(TRect(2, 1, 23, 16));
    canvas->GetBrush()->SetColor(fill);
    canvas->FillRect(TRect(3, 2, 22, 15));
}

void showColor(const InternEffectPanel* panel, TBitBtn* button, uint32_t colour)
{
    // If displayColor returns 0x112233, the glyph is drawn with 0x332211.
    const uint32_t shown = panel->displayColor(colour & 0xFFFFFFu);
    // The brush takes red in the low byte.
    drawColorGlyph(button->GetGlyph(), (shown & 0xFF00u) | (shown & 0xFFu) << 16 | (shown >> 16 & 0xFFu));
    button->Invalidate();
}

bool pickColorInto(InternEffectPanel* panel, int32_t& field)
{
    if (filling(panel))
        return false;
    // The casts keep the bits, as a colour with alpha 255 is negative in the field. An answer
    // equal to the field counts as no change, whether cancelled or confirmed.
    const uint32_t answer = panel->pickColor(uint32_t(field));
    if (answer == uint32_t(field))
        return false;
    field = int32_t(answer);
    panel->effect->updatePanel();
    panel->notifyChanged();
    return true;
}

bool filling(const InternEffectPanel* panel)
{
    // The null tests come first, so a default-made BarEdit returns from its change handlers before
    // touching its null controls.
    return !panel || !panel->effect || panel->effect->updating();
}

void boxClicked(InternEffectPanel* panel, const TCheckBox* box, bool& field)
{
    if (filling(panel))
        return;
    field = box->GetChecked();
    panel->notifyChanged();
}

void removeSelRanges(TWinControl* panel)
{
    for (int i = 0; i < panel->GetComponentCount(); ++i)
        if (auto* bar = dynamic_cast<TTrackBar*>(panel->GetComponent(i)))
            InternEffectPanel::removeSelRange(bar->GetHandle());
}

// The public overloads instantiate this for float and int; a field of another type needs its own
// overload.
template <class T>
void BarEdit::barChangedTo(T& field)
{
    if (m_fromEdit || filling(m_panel))
        return;
    const int position = m_bar->GetPosition();
    m_edit->SetPosition(position);
    field = T(position);
    m_panel->notifyChanged();
}

template <class T>
void BarEdit::editChangedTo(T& field)
{
    if (filling(m_panel) || !m_edit->GetModified())
        return;
    // Moving the bar runs its OnChange inside SetPosition; without the flag, barChangedTo would
    // rewrite the edit being typed in and notify a second time.
    m_fromEdit = true;
    m_bar->SetPosition(m_edit->GetPosition());
    m_fromEdit = false;
    // Read back from the bar, which limits it: with a bar ending at 100, a typed 120 stores 100.
    field = T(m_bar->GetPosition());
    m_panel->notifyChanged();
}

void BarEdit::barChanged(float& field)
{
    barChangedTo(field);
}

void BarEdit::barChanged(int& field)
{
    barChangedTo(field);
}

void BarEdit::editChanged(float& field)
{
    editChangedTo(field);
}

void BarEdit::editChanged(int& field)
{
    editChangedTo(field);
}

// The limits are tested before the cast because converting a NaN or an out-of-range float to int
// is undefined. A NaN shows as 0, 2.7 as 2 and -2.7 as -2.
void BarEdit::show(float field) const
{
    // Truncated toward zero; what no int holds goes to the bar's ends.
    const int v = !(field == field) ? 0 : field >= 2.0e9f ? 2000000000 : field <= -2.0e9f ? -2000000000 : int(field);
    show(v);
}

void BarEdit::show(int field) const
{
    // Moving the bar can fire barChanged, so this belongs inside the effect's fill, where that
    // handler returns early and the field keeps a value beyond the bar's range.
    m_bar->SetPosition(field);
    m_edit->SetPosition(field);
}

}  // namespace panelkit
