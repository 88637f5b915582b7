/*
 * Describes the page size and rotation dialogs as data and reads their fields back as numbers. The
 * layout functions name the fields, StandInDialog receives the finished layout, and the accessors
 * look controls up by those same names, so a name must be changed in both places. Reading does not
 * alter the controls.
 */
#include "GeometryDialogs.h"

#include <cstdlib>

namespace {

StandInField editField(const char* name, const char* label, const char* text)
{
    StandInField f;
    f.kind = StandInField::Edit;
    f.name = name;
    f.label = label;
    f.text = text;
    return f;
}

// The start index counts from 0 into items.
StandInField choiceField(const char* name, const char* label, std::vector<GString> items, int start)
{
    StandInField f;
    f.kind = StandInField::Choice;
    f.name = name;
    f.label = label;
    f.items = std::move(items);
    f.itemIndex = start;
    return f;
}

std::vector<StandInButton> okCancel()
{
    return {{"OkButton", "OK", mrOk}, {"CancelButton", "Abbrechen", mrCancel}};
}

// The nine positions run down the columns, so index = column * 3 + row: 4 is column 1, row 1, the
// centre, and 7 is column 2, row 1, "Mitte rechts". Reordering the items would change what anchor
// returns to its callers.
StandInLayout pageSizeLayout()
{
    StandInLayout l;
    l.caption = "Arbeitsfläche";
    l.fields = {editField("width", "Breite", "0"), editField("height", "Höhe", "0"),
                editField("color", "Farbe (RRGGBB)", "FFFFFF"),
                choiceField("anchor", "Position",
                            {"Oben links", "Mitte links", "Unten links", "Oben Mitte", "Mitte", "Unten Mitte",
                             "Oben rechts", "Mitte rechts", "Unten rechts"},
                            4)};
    l.buttons = okCancel();
    return l;
}

StandInLayout rotateLayout()
{
    StandInLayout l;
    l.caption = "Frei drehen";
    StandInField crop;
    crop.kind = StandInField::CheckBox;
    crop.name = "crop";
    crop.label = "Zuschneiden";
    l.fields = {editField("angle", "Winkel (Grad)", "0"), crop};
    l.buttons = okCancel();
    return l;
}

int intOf(TEdit* edit)
{
    // Starts at 0, which is also the result when there is no edit.
    int value = 0;
    if (edit)
        GString(edit->GetText().c_str()).toInt(value);
    return value;
}

void setInt(TEdit* edit, int value)
{
    if (edit)
        edit->SetText(AnsiString(GString().format("%d", value).c_str()));
}

}  // namespace

TPageSizeDialog::TPageSizeDialog(TComponent* owner) : StandInDialog(owner, pageSizeLayout()) {}

void TPageSizeDialog::setSize(int width, int height)
{
    setInt(edit("width"), width);
    setInt(edit("height"), height);
}

int TPageSizeDialog::width() const { return intOf(edit("width")); }
int TPageSizeDialog::height() const { return intOf(edit("height")); }

uint32_t TPageSizeDialog::color() const
{
    const AnsiString text = edit("color")->GetText();
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // Refuses text without hex digits and text with anything after them, so "FF80x0" gives 0 and
    // not 0xFF80.
    if (!end || end == text.c_str() || *end)
        return 0;
    // Keeps the low 24 bits: "12345678" becomes 0x345678.
    return uint32_t(value & 0xFFFFFFu);
}

int TPageSizeDialog::anchor() const
{
    const int index = choice("anchor")->GetItemIndex();
    // A negative index means nothing is selected; the centre is used then, as at the start.
    return index < 0 ? 4 : index;
}

TRotateDialog::TRotateDialog(TComponent* owner) : StandInDialog(owner, rotateLayout()) {}

// Unlike the size fields, the angle is read as a double and may have a fraction.
double TRotateDialog::angle() const
{
    double value = 0;
    GString(edit("angle")->GetText().c_str()).toDouble(value);
    return value;
}

bool TRotateDialog::cropChecked() const { return checkBox("crop")->GetChecked(); }
bool TRotateDialog::cropEnabled() const { return checkBox("crop")->GetEnabled(); }
