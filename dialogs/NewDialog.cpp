/*
 * Describes a small form as a StandInLayout of named edits and hands it to StandInDialog, which
 * builds the controls. The accessors look the edits up again by those names and parse their text
 * at each call, so a name in newLayout and in its accessor must stay the same.
 */
#include "NewDialog.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "GResString.h"

namespace {

constexpr int kOk = 49860;
constexpr int kCancel = 49185;

StandInField edit(const char* name, const char* label, const char* text)
{
    StandInField field;
    field.kind = StandInField::Edit;
    field.name = name;
    field.label = label;
    field.text = text;
    return field;
}

StandInLayout newLayout()
{
    StandInLayout layout;
    layout.caption = "Neues Bild";
    layout.fields = {edit("width", "Breite", "640"), edit("height", "Höhe", "480"),
                     edit("resolutionX", "Auflösung X", "72"), edit("resolutionY", "Auflösung Y", "72"),
                     edit("paperColor", "Papierfarbe", "FFFFFF")};
    layout.buttons = {{"OkButton", LoadRStrG(kOk).isEmpty() ? GString("OK") : LoadRStrG(kOk), mrOk},
                      {"CancelButton", LoadRStr(kCancel), mrCancel}};
    return layout;
}

}  // namespace

TNewDialog::TNewDialog(TComponent* owner) : StandInDialog(owner, newLayout()) {}

int TNewDialog::number(const char* name, int fallback) const
{
    const AnsiString text = edit(name)->GetText();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12a" stops at the "a" and gives the fallback, as does an
    // empty field.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return fallback;
    return int(value);
}

int TNewDialog::width() const { return number("width", 640); }
int TNewDialog::height() const { return number("height", 480); }
int TNewDialog::resolutionX() const { return number("resolutionX", 72); }
int TNewDialog::resolutionY() const { return number("resolutionY", 72); }

uint32_t TNewDialog::paperColor() const
{
    const AnsiString text = edit("paperColor")->GetText();
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // Empty text would otherwise pass as 0, which is black, since strtoul then leaves end at the
    // terminator.
    if (text.IsEmpty() || *end != '\0' || value > 0xFFFFFFul)
        return 0xFFFFFFu;
    return uint32_t(value);
}
