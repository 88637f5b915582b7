/*
 * Describes the three dialogs as layouts of named fields and buttons, and brings the preferences'
 * fields back into the configuration. The layouts come from free functions because the base class
 * takes them before the dialog object itself exists. In the preferences the field names join both
 * directions: prefsLayout gives each field a name and FormClose looks it up by the same string, so
 * the two must change together. Edit text passes through readNumber and then a clamp: text without
 * a number keeps the old value, and a number out of range moves to the nearer limit.
 */
#include "CommandDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "GResString.h"
#include "Picture.h"

namespace {

StandInField checkField(const char* name, const char* label, bool checked)
{
    StandInField f;
    f.kind = StandInField::CheckBox;
    f.name = name;
    f.label = label;
    f.checked = checked;
    return f;
}

StandInField editField(const char* name, const char* label, const GString& text)
{
    StandInField f;
    f.kind = StandInField::Edit;
    f.name = name;
    f.label = label;
    f.text = text;
    return f;
}

// %g drops trailing zeros, so one helper serves whole numbers and gammas: 30 shows as "30", 1.0 as
// "1" and 2.25 as "2.25".
GString number(double v)
{
    return GString().format("%g", v);
}

StandInButton okButton()
{
    return {"OKButton", "OK", mrOk};
}

StandInButton cancelButton()
{
    return {"CancelButton", LoadRStr(49185), mrCancel};
}

// The number the edit holds, or the fallback when it holds none.
double readNumber(TEdit* edit, double fallback)
{
    if (!edit)
        return fallback;
    // The copy keeps the characters alive and in place, since end points into them and is compared
    // with their start.
    const std::string text = edit->GetText().c_str();
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod leaves end at the start when it finds no number, as for "" or "abc". It also accepts
    // "inf" and "nan", which must not reach the clamp and the rounding in the callers.
    if (end == text.c_str() || !std::isfinite(v))
        return fallback;
    return v;
}

// Clamps before rounding so that a huge entry fits an int: with limits 0 and 30, "1e12" gives 30.
// Halves round away from zero, so "2.5" gives 3. The fallback is clamped as well.
int readInt(TEdit* edit, int fallback, int low, int high)
{
    const double v = readNumber(edit, fallback);
    return int(std::lround(std::clamp(v, double(low), double(high))));
}

double readDouble(TEdit* edit, double fallback, double low, double high)
{
    return std::clamp(readNumber(edit, fallback), low, high);
}

// slideshowPage changes only the text line; the fields are the same either way.
StandInLayout prefsLayout(const Config& c, bool slideshowPage)
{
    StandInLayout l;
    l.caption = LoadRStr(49217);
    l.text = slideshowPage ? "Diashow" : "Allgemein";
    l.clientWidth = 360;
    const UndoSettings& u = c.undoSettings;
    l.fields = {
        editField("recentFilesNumber", "Letzte Dateien", number(c.recentFilesNumber)),
        checkField("allowUndo", "Rückgängig", u.allowUndo != 0),
        checkField("allowRedo", "Wiederherstellen", u.allowRedo != 0),
        checkField("stepLimitOn", "Schritte begrenzen", u.stepLimitOn != 0),
        editField("maxSteps", "Schritte", number(u.maxSteps)),
        checkField("sizeLimitOn", "Speicher begrenzen", u.sizeLimitOn != 0),
        editField("maxMB", "MB", number(u.maxMB)),
        checkField("gammaEnabled", "Monitor-Gamma", c.gammaEnabled),
        editField("gammaRed", "Rot", number(c.gammaRed)),
        editField("gammaGreen", "Grün", number(c.gammaGreen)),
        editField("gammaBlue", "Blau", number(c.gammaBlue)),
        checkField("showNewsCenter", "News", c.showNewsCenter),
        checkField("readExif", "EXIF", c.readExif),
        checkField("autoSize", "Fenstergröße", c.autoSize),
        checkField("jpx", "JPX", c.jpx),
        checkField("jpxImportDescription", "JPX-Beschreibung", c.jpxImportDescription),
        editField("slideshowInterval", "Intervall", number(c.slideshowInterval)),
        editField("slideshowDisplay", "Anzeige", number(c.slideshowDisplay)),
        checkField("slideshowLoop", "Wiederholen", c.slideshowLoop),
    };
    l.buttons = {okButton(), cancelButton()};
    return l;
}

}  // namespace

// --- picture information and histogram ---

GString TPicInfoDialog::describe(const GH::Picture* picture)
{
    // Without a picture the text is empty; infoLayout calls this before the dialog is built.
    if (!picture)
        return GString();
    const GSize size = picture->size();
    // The casts give the variadic %d the int it expects. An 800 x 600 picture gives its file name,
    // "800 x 600" and its state on three lines.
    return GString().format("%s\n%d x %d\n%s", picture->fileName().c_str(), int(size.width), int(size.height),
                            picture->isModified() ? "geändert" : "unverändert");
}

namespace {

StandInLayout infoLayout(const GH::Picture* picture)
{
    StandInLayout l;
    l.caption = LoadRStr(49321);
    l.text = TPicInfoDialog::describe(picture);
    l.buttons = {okButton()};
    return l;
}

StandInLayout histogramLayout()
{
    StandInLayout l;
    l.caption = LoadRStr(49574);
    l.buttons = {okButton()};
    return l;
}

}  // namespace

// The picture is read once, for the layout; the text does not follow later changes.
TPicInfoDialog::TPicInfoDialog(TComponent* owner, GH::Picture* picture)
    : StandInDialog(owner, infoLayout(picture))
{
}

THistogrammDialog::THistogrammDialog(TComponent* owner) : StandInDialog(owner, histogramLayout()) {}

// --- preferences ---

TPrefsDialog::TPrefsDialog(Config& copy, TComponent* owner, bool slideshowPage)
    : StandInDialog(owner, prefsLayout(copy, slideshowPage)), m_copy(copy), m_slideshowPage(slideshowPage)
{
    OnClose = TCloseEvent(this, &TPrefsDialog::FormClose);
}

// Runs on closing with whatever result; without OK both the copy and theConfig stay as they were.
void TPrefsDialog::FormClose(TObject*, TCloseAction&)
{
    if (GetModalResult() != mrOk)
        return;
    // This is the caller's own object, held by reference, so it must outlive the dialog.
    Config& c = m_copy;
    UndoSettings& u = c.undoSettings;
    const auto checked = [this](const char* name, bool fallback) {
        TCheckBox* box = checkBox(name);
        return box ? box->GetChecked() : fallback;
    };
    // These settings are stored as numbers; any nonzero old value that serves as fallback is
    // written back as 1.
    u.allowUndo = checked("allowUndo", u.allowUndo) ? 1 : 0;
    u.allowRedo = checked("allowRedo", u.allowRedo) ? 1 : 0;
    u.stepLimitOn = checked("stepLimitOn", u.stepLimitOn) ? 1 : 0;
    u.sizeLimitOn = checked("sizeLimitOn", u.sizeLimitOn) ? 1 : 0;
    u.maxSteps = readInt(edit("maxSteps"), u.maxSteps, 0, 10000);
    u.maxMB = readInt(edit("maxMB"), u.maxMB, 0, 2000);
    c.recentFilesNumber = readInt(edit("recentFilesNumber"), c.recentFilesNumber, 0, 30);
    c.gammaEnabled = checked("gammaEnabled", c.gammaEnabled);
    // An entry of 0 becomes 0.25, so no gamma reaches the configuration as zero or negative.
    c.gammaRed = readDouble(edit("gammaRed"), c.gammaRed, 0.25, 7.0);
    c.gammaGreen = readDouble(edit("gammaGreen"), c.gammaGreen, 0.25, 7.0);
    c.gammaBlue = readDouble(edit("gammaBlue"), c.gammaBlue, 0.25, 7.0);
    c.showNewsCenter = checked("showNewsCenter", c.showNewsCenter);
    c.readExif = checked("readExif", c.readExif);
    c.autoSize = checked("autoSize", c.autoSize);
    c.jpx = checked("jpx", c.jpx);
    c.jpxImportDescription = checked("jpxImportDescription", c.jpxImportDescription);
    c.slideshowInterval = readInt(edit("slideshowInterval"), c.slideshowInterval, 1, 180);
    // The settings read the display number as it stands.
    c.slideshowDisplay = readInt(edit("slideshowDisplay"), c.slideshowDisplay, std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max());
    c.slideshowLoop = checked("slideshowLoop", c.slideshowLoop);
    // Comes last, so theConfig takes all fields in one step, including those of the copy that have
    // no field in the dialog.
    theConfig = c;
}
