#include "StandInDialog.h"

namespace {

constexpr int kMargin = 8;
constexpr int kLabelWidth = 100;
constexpr int kRowHeight = 25;
constexpr int kRowGap = 4;
constexpr int kButtonWidth = 80;
constexpr int kButtonGap = 16;
// Lines of text the top label has room for before the fields start.
constexpr int kTextLineHeight = 16;

int textLines(const GString& text, int width)
{
    // A rough count (about 6 pixels a character at the dialog font) so that a
    // long question does not run into the first field.
    const int perLine = width / 6 > 0 ? width / 6 : 1;
    int lines = 0, run = 0;
    for (int i = 0; i <= text.length(); ++i) {
        if (i == text.length() || text.c_str()[i] == '\n') {
            lines += run / perLine + 1;
            run = 0;
        } else {
            ++run;
        }
    }
    return lines;
}

}  // namespace

StandInDialog::StandInDialog(TComponent* owner, const StandInLayout& layout) : TForm(owner)
{
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons() << biSystemMenu);
    SetPosition(poMainFormCenter);
    GetFont()->SetName("MS Sans Serif");
    SetCaption(layout.caption.c_str());

    const int width = layout.clientWidth;
    const int inner = width - 2 * kMargin;
    int y = kMargin;

    m_text = new TLabel(this);
    m_text->SetName("Text");
    m_text->SetParent(this);
    m_text->SetWordWrap(true);
    m_text->SetAutoSize(false);
    const int textHeight = layout.text.isEmpty() ? 0 : textLines(layout.text, inner) * kTextLineHeight;
    m_text->SetBounds(kMargin, y, inner, textHeight);
    m_text->SetCaption(layout.text.c_str());
    if (textHeight > 0)
        y += textHeight + kRowGap;

    // The control that has the focus when the dialog opens: the first field
    // shown, else the first button.
    TWinControl* first = nullptr;
    for (const StandInField& field : layout.fields) {
        TWinControl* control = nullptr;
        int left = kMargin + kLabelWidth;
        if (field.kind == StandInField::CheckBox) {
            auto* box = new TCheckBox(this);
            box->SetCaption(field.label.c_str());
            box->SetChecked(field.checked);
            control = box;
            left = kMargin;
        } else {
            auto* label = new TLabel(this);
            label->SetName(AnsiString(field.name + "Label"));
            label->SetParent(this);
            label->SetBounds(kMargin, y + 4, kLabelWidth - kRowGap, kRowHeight - 4);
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
        control->SetBounds(left, y, kMargin + inner - left, kRowHeight);
        if (!field.hint.isEmpty()) {
            control->SetHint(field.hint.c_str());
            control->SetShowHint(true);
        }
        control->SetVisible(field.visible);
        if (field.visible && !first)
            first = control;
        y += kRowHeight + kRowGap;
    }

    y += kRowGap;
    const int count = int(layout.buttons.size());
    int x = width - kMargin - count * kButtonWidth - (count > 0 ? (count - 1) * kButtonGap : 0);
    for (int i = 0; i < count; ++i) {
        const StandInButton& b = layout.buttons[size_t(i)];
        auto* button = new TButton(this);
        button->SetName(AnsiString(b.name));
        button->SetParent(this);
        button->SetCaption(b.caption.c_str());
        button->SetModalResult(b.result);
        button->SetBounds(x, y, kButtonWidth, kRowHeight);
        if (i == 0) {
            button->SetDefault(true);
            if (!first)
                first = button;
        }
        if (b.result == mrCancel)
            button->SetCancel(true);
        x += kButtonWidth + kButtonGap;
    }
    y += kRowHeight + kMargin;

    SetClientWidth(width);
    SetClientHeight(y);
    SetActiveControl(first);
}

StandInDialog::~StandInDialog() = default;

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
