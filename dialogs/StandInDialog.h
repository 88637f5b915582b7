#pragma once
// StandInDialog: a plain dialog made from a table, for the commands whose
// own dialog is not there yet. It shows a text, a column of labelled fields
// (a one-line edit, a check box or a choice) and a row of buttons, each
// ending the dialog with its modal result. Every field is a control named by
// the table; an edit selects its whole text when it gets the focus, so what
// the user types replaces it.
//
// Layout: the text on top, word-wrapped to the client width; each field on
// its own row below, its label left of it (a check box carries its label
// itself); the buttons right-aligned in the bottom row, the first one the
// default. A person answers it under X11; tests script the modal loop.

#include <string>
#include <vector>

#include "GString.h"
#include "VclForm.h"
#include "VclStdCtrls.h"

struct StandInField {
    enum Kind { Edit, CheckBox, Choice };
    Kind kind = Edit;
    std::string name;      // the control's component name
    GString label;
    GString text;          // Edit: the start text
    bool checked = false;  // CheckBox: the start state
    std::vector<GString> items;  // Choice: the items
    int itemIndex = -1;          // Choice: the start item
    GString hint;
    bool visible = true;
};

struct StandInButton {
    std::string name;
    GString caption;
    TModalResult result = mrNone;
};

struct StandInLayout {
    GString caption;
    GString text;
    std::vector<StandInField> fields;
    std::vector<StandInButton> buttons;
    int clientWidth = 300;
};

class StandInDialog : public TForm {
    VCL_CLASS(StandInDialog, TForm)

public:
    StandInDialog(TComponent* owner, const StandInLayout& layout);
    ~StandInDialog() override;

    // The controls by their table names; null for a name of another kind.
    TLabel* textLabel() const { return m_text; }
    TEdit* edit(const std::string& name) const;
    TCheckBox* checkBox(const std::string& name) const;
    TComboBox* choice(const std::string& name) const;
    TButton* button(const std::string& name) const;

private:
    TControl* named(const std::string& name) const;

    TLabel* m_text = nullptr;
};
