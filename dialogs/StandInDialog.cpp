/*
 * Builds a plain dialog at run time from a StandInLayout: a text, a column of labelled fields and
 * a row of buttons. The constructor first measures the captions to fix the column widths, then
 * places the controls from top to bottom with a running y, and sets the client height from where y
 * ends. Fields and buttons carry the names given in the layout, and the lookup methods find them
 * again by name and type.
 */
#include "StandInDialog.h"

#include <algorithm>

#include "PlatGdi.h"
#include "PlatText.h"
#include "VclGraphics.h"

namespace {

constexpr int kMargin = 8;
// Serves as the smallest label column and also as the smallest width reserved for the controls
// beside it.
constexpr int kLabelWidth = 100;
constexpr int kRowHeight = 25;
constexpr int kRowGap = 4;
constexpr int kButtonWidth = 80;
constexpr int kButtonGap = 16;
// Room around a button's caption, and beside a check box's caption for its box.
constexpr int kButtonPadding = 16;
constexpr int kCheckBoxRoom = 24;

// The width of a one-line text in the font, as its controls will draw it.
int textWidth(TFont* font, const GString& text)
{
    // A memory device context is enough for measuring, so no window is needed yet. The old font is
    // selected back before the context is deleted, since the font belongs to the TFont.
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, font->GetHandle());
    // With DT_CALCRECT nothing is drawn; the call shrinks the rectangle to the text, and its right
    // edge gives the width.
    RECT r{0, 0, 0x7FFF, 0};
    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteDC(dc);
    return int(r.right - r.left);
}

}  // namespace

StandInDialog::StandInDialog(TComponent* owner, const StandInLayout& layout) : TForm(owner)
{
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons() << biSystemMenu);
    SetPosition(poMainFormCenter);
    GetFont()->SetName("MS Sans Serif");
    SetCaption(layout.caption.c_str());

    // Wide enough for the labels and check boxes shown and the row of
    // buttons in the dialog's font.
    TFont* font = GetFont();
    // The constants are lower limits; a longer caption widens its column. Hidden fields are not
    // measured.
    int labelWidth = kLabelWidth;
    int checkWidth = 0;
    for (const StandInField& field : layout.fields) {
        if (!field.visible)
            continue;
        if (field.kind == StandInField::CheckBox)
            checkWidth = std::max(checkWidth, textWidth(font, field.label) + kCheckBoxRoom);
        else
            labelWidth = std::max(labelWidth, textWidth(font, field.label) + kRowGap + 4);
    }
    int buttonWidth = kButtonWidth;
    for (const StandInButton& b : layout.buttons)
        buttonWidth = std::max(buttonWidth, textWidth(font, b.caption) + kButtonPadding);
    const int count = int(layout.buttons.size());
    // There is one gap fewer than buttons: two of 80 with a gap of 16 take 176, and no buttons
    // take 0.
    const int buttonsWidth = count * buttonWidth + (count > 0 ? (count - 1) * kButtonGap : 0);
    // The widest need wins. With short captions and two buttons, the buttons need 192 and the
    // columns 100 + 100 + 16 = 216, so the result is 216 or a larger clientWidth.
    const int width = std::max({layout.clientWidth, buttonsWidth + 2 * kMargin, checkWidth + 2 * kMargin,
                                labelWidth + kLabelWidth + 2 * kMargin});
    const int inner = width - 2 * kMargin;
    int y = kMargin;

    // The text wraps at the client width; the label measures its lines.
    m_text = new TLabel(this);
    m_text->SetName("Text");
    m_text->SetParent(this);
    m_text->SetWordWrap(true);
    m_text->SetAutoSize(true);
    m_text->SetBounds(kMargin, y, inner, 0);
    m_text->SetCaption(layout.text.c_str());
    // Without a text the label still exists but has no height, and y stays at the top margin for
    // the first field.
    if (layout.text.isEmpty()) {
        m_text->SetAutoSize(false);
        m_text->SetBounds(kMargin, y, inner, 0);
    } else {
        y += m_text->GetHeight() + kRowGap;
    }

    // The control that has the focus when the dialog opens: the first field
    // shown, else the first button.
    TWinControl* first = nullptr;
    for (const StandInField& field : layout.fields) {
        TWinControl* control = nullptr;
        int left = kMargin + labelWidth;
        // A check box carries its own caption and so starts at the left margin, without a separate
        // label.
        if (field.kind == StandInField::CheckBox) {
            auto* box = new TCheckBox(this);
            box->SetCaption(field.label.c_str());
            box->SetChecked(field.checked);
            control = box;
            left = kMargin;
        } else {
            auto* label = new TLabel(this);
            // The suffix keeps the label's name apart from the field's, as names must be unique
            // within the owner.
            label->SetName(AnsiString(field.name + "Label"));
            label->SetParent(this);
            label->SetBounds(kMargin, y + 4, labelWidth - kRowGap, kRowHeight - 4);
            label->SetCaption(field.label.c_str());
            label->SetVisible(field.visible);
            if (field.kind == StandInField::Edit) {
                auto* edit = new TEdit(this);
                edit->SetAutoSelect(true);
                edit->SetText(field.text.c_str());
                control = edit;
            } else {
                auto* combo = new TComboBox(this);
                combo->SetStyle(csDropDownList);
                for (const GString& item : field.items)
                    combo->GetItems()->Add(item.c_str());
                combo->SetItemIndex(field.itemIndex);
                control = combo;
            }
        }
        control->SetName(AnsiString(field.name));
        control->SetParent(this);
        // Every control ends at the right margin, whatever its left edge.
        control->SetBounds(left, y, kMargin + inner - left, kRowHeight);
        if (!field.hint.isEmpty()) {
            control->SetHint(field.hint.c_str());
            control->SetShowHint(true);
        }
        control->SetVisible(field.visible);
        if (field.visible && !first)
            first = control;
        // A hidden field takes up its row too, so showing it later needs no new layout.
        y += kRowHeight + kRowGap;
    }

    y += kRowGap;
    // The row is aligned to the right: at a width of 216 two buttons of 80 start at 32 and 128 and
    // end at 208, the margin's edge.
    int x = width - kMargin - buttonsWidth;
    for (int i = 0; i < count; ++i) {
        const StandInButton& b = layout.buttons[size_t(i)];
        auto* button = new TButton(this);
        button->SetName(AnsiString(b.name));
        button->SetParent(this);
        button->SetCaption(b.caption.c_str());
        button->SetModalResult(b.result);
        button->SetBounds(x, y, buttonWidth, kRowHeight);
        // The first button answers the Enter key, so the order in the layout matters. It gets the
        // focus if no field is shown.
        if (i == 0) {
            button->SetDefault(true);
            if (!first)
                first = button;
        }
        // The Escape key presses this button.
        if (b.result == mrCancel)
            button->SetCancel(true);
        x += buttonWidth + kButtonGap;
    }
    y += kRowHeight + kMargin;

    SetClientWidth(width);
    SetClientHeight(y);
    // Set last, when the controls exist; first is still null if the layout has neither a visible
    // field nor a button.
    SetActiveControl(first);
}

StandInDialog::~StandInDialog() = default;

// Gives null for an unknown name. The typed lookups below also give null when the control is of
// another kind, so a caller must use the name and kind from the layout.
TControl* StandInDialog::named(const std::string& name) const
{
    return dynamic_cast<TControl*>(FindComponent(AnsiString(name)));
}

TEdit* StandInDialog::edit(const std::string& name) const { return dynamic_cast<TEdit*>(named(name)); }

TCheckBox* StandInDialog::checkBox(const std::string& name) const
{
    return dynamic_cast<TCheckBox*>(named(name));
}

TComboBox* StandInDialog::choice(const std::string& name) const
{
    return dynamic_cast<TComboBox*>(named(name));
}

TButton* StandInDialog::button(const std::string& name) const { return dynamic_cast<TButton*>(named(name)); }
