/*
 * Keeps a picture's old and new size as numbers and shows them in two linked pairs of edits,
 * pixels and percent. A typed value goes through its change handler, which updates the new size,
 * rewrites the matching field of the same axis and, with the ratio box checked, recomputes the
 * other axis. Fields written by the dialog have their modified flag clear, which stops the
 * handlers from starting one another. The caller sets size and resolutions before showing the
 * dialog and reads them back after OK. The ratio switch and interpolation are kept in a static
 * record.
 */
#include "SizeDlg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "EditValues.h"
#include "GFunctor.h"
#include "GResString.h"
#include "GcButton.h"
#include "VclComCtrls.h"
#include "VclExtCtrls.h"
#include "VclForm.h"
#include "VclNumEdits.h"
#include "VclStdCtrls.h"

namespace {

constexpr int kClientWidth = 261;
constexpr int kClientHeight = 317;
constexpr int kMin = 1;
constexpr int kMax = 32000;

// Start values of the program run. The interpolation is an item index of InterpolationGroup, so 1
// is its second item.
struct Remembered {
    bool ratio = true;
    int interpolation = 1;
};

Remembered& remembered()
{
    static Remembered values;
    return values;
}

// Creates a control owned by the form, which frees it and lets Published find it by name. A width
// of 0 means that just the position is set and the control keeps its own default size, as for most
// labels.
template <class T>
T* control(TCustomForm* form, TWinControl* parent, const char* name, int left, int top, int width = 0, int height = 0)
{
    auto* c = new T(form);
    c->SetName(name);
    c->SetParent(parent);
    if (width > 0)
        c->SetBounds(left, top, width, height);
    else {
        c->SetLeft(left);
        c->SetTop(top);
    }
    return c;
}

// The form resource "TSIZEDIALOG": staying on top, the size group with its
// four edits and the ratio box, the interpolation, the note, the resolution
// group with its two up-down controls.
void buildSizeDialog(TCustomForm* form)
{
    form->SetBorderStyle(bsDialog);
    form->SetFormStyle(fsStayOnTop);
    form->SetClientWidth(kClientWidth);
    form->SetClientHeight(kClientHeight);
    form->SetColor(clBtnFace);
    form->GetFont()->SetName("MS Sans Serif");
    form->SetScaled(false);
    auto* size = control<TGroupBox>(form, form, "GroupBox1", 4, 4, 253, 117);
    control<TLabel>(form, size, "Label1", 8, 28);
    control<TEdit>(form, size, "PixelX", 64, 24, 41, 21);
    control<TLabel>(form, size, "Label2", 112, 28);
    control<TEdit>(form, size, "PixelY", 160, 24, 41, 21);
    control<TLabel>(form, size, "Label3", 208, 28);
    control<TLabel>(form, size, "Label4", 8, 60);
    control<TEdit>(form, size, "ProzX", 64, 56, 41, 21);
    control<TLabel>(form, size, "Label5", 112, 60);
    control<TEdit>(form, size, "ProzY", 160, 56, 41, 21);
    control<TLabel>(form, size, "Label6", 208, 60)->SetCaption("%");
    control<TCheckBox>(form, size, "RatioBox", 16, 88, 225, 17);
    control<TRadioGroup>(form, form, "InterpolationGroup", 4, 128, 141, 73);
    auto* note = control<TLabel>(form, form, "Label9", 152, 132, 81, 52);
    note->SetAutoSize(false);
    note->SetWordWrap(true);
    auto* res = control<TGroupBox>(form, form, "ResBox", 4, 208, 253, 73);
    control<TLabel>(form, res, "Label8", 80, 24);
    control<TLabel>(form, res, "Label7", 80, 48);
    // The position 0, 0 is provisional: dpiEdit later associates each up-down with its edit, and a
    // TUpDown places itself beside its associate. The limits equal those of the edits and of the
    // ChangingEx handlers, so change them together.
    for (const char* name : {"DpiXEditA", "DpiYEditA"}) {
        auto* updown = control<TUpDown>(form, res, name, 0, 0);
        updown->SetMin(1);
        updown->SetMax(10000);
        updown->SetPosition(72);
    }
}

const TFormBuilderRegistration sizeDialogRegistration("TSIZEDIALOG", buildSizeDialog, nullptr);

// Builds a resolution edit owned by the dialog. The handler is attached after the start position
// is set, so that this does not count as a change. The association comes last, when the edit has
// its parent and bounds for the up-down to follow.
TIntEdit* dpiEdit(TSizeDialog* dialog, TWinControl* parent, const char* name, int top, TUpDown* updown,
                  void (TSizeDialog::*handler)(TObject*))
{
    auto* edit = new TIntEdit(dialog);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetBounds(24, top, 41, 21);
    edit->SetMax(10000);
    edit->SetMin(1);
    edit->SetPosition(72);
    edit->OnChange = TNotifyEvent(dialog, handler);
    updown->SetAssociate(edit);
    return edit;
}

// The button has no owner, so the destructor must delete it. The two handlers differ in the modal
// result they set.
GcButton* button(TSizeDialog* dialog, const char* name, int textId, int left, void (TSizeDialog::*handler)(GcButton*))
{
    auto* b = new GcButton(nullptr);
    b->setName(name);
    b->setText(LoadRStr(textId));
    b->setBounds(left, 288, 65, 25);
    b->setOnClick(new GFunctor1_void<TSizeDialog, GcButton*>(dialog, handler));
    b->setNativeParent(dialog);
    return b;
}

}  // namespace

void TSizeDialog::resetRemembered()
{
    remembered() = Remembered();
}

// The initialisers fetch controls the builder has made, which works because the base class is
// constructed first. The resolution edits and skinned buttons are not part of the builder and are
// created in the body.
TSizeDialog::TSizeDialog(TComponent* owner)
    : DialogSkinForm(owner, "TSIZEDIALOG"),
      PixelX(Published<TEdit>(this, "PixelX")),
      PixelY(Published<TEdit>(this, "PixelY")),
      ProzX(Published<TEdit>(this, "ProzX")),
      ProzY(Published<TEdit>(this, "ProzY")),
      RatioBox(Published<TCheckBox>(this, "RatioBox")),
      InterpolationGroup(Published<TRadioGroup>(this, "InterpolationGroup")),
      DpiXEditA(Published<TUpDown>(this, "DpiXEditA")),
      DpiYEditA(Published<TUpDown>(this, "DpiYEditA"))
{
    // Qualified because TSizeDialog's own setSize(int, int), which sets the picture size, hides
    // the inherited one that sets the window size.
    SkinForm::setSize(GSize(kClientWidth + getNonClientWidth(false), kClientHeight + getNonClientHeight(false)));
    centreOnMainWindow();
    auto* res = Published<TGroupBox>(this, "ResBox");
    DpiXEdit = dpiEdit(this, res, "DpiXEdit", 20, DpiXEditA, &TSizeDialog::DpiXEditChange);
    DpiYEdit = dpiEdit(this, res, "DpiYEdit", 44, DpiYEditA, &TSizeDialog::DpiYEditChange);
    setCaption(LoadRStr(50015));
    const GString by = GString("x ") + LoadRStr(49579);
    const struct {
        const char* name;
        GString text;
    } texts[] = {{"Label1", LoadRStr(49341)}, {"Label2", by},   {"Label3", LoadRStr(50284)},
                 {"Label4", LoadRStr(49341)}, {"Label5", by},   {"Label8", LoadRStr(49389)},
                 {"Label7", LoadRStr(49391)}, {"Label9", LoadRStr(49570)}};
    for (const auto& t : texts)
        Published<TLabel>(this, t.name)->SetCaption(t.text.c_str());
    Published<TGroupBox>(this, "GroupBox1")->SetCaption(LoadRStr(49543).c_str());
    res->SetCaption(LoadRStr(49242).c_str());
    RatioBox->SetCaption(LoadRStr(50011).c_str());
    InterpolationGroup->SetCaption(LoadRStr(49609).c_str());
    // The string holds all the choices, one per line, and each line becomes a radio button. Their
    // order must match the numbers interpolation() promises. The items must exist before one is
    // selected in the next line.
    InterpolationGroup->GetItems()->SetText(LoadRStr(49637).c_str());
    InterpolationGroup->SetItemIndex(remembered().interpolation);
    RatioBox->SetChecked(remembered().ratio);
    // The handlers are attached after the remembered values are in place, so that filling in the
    // controls does not run them. Checking RatioBox would otherwise call heightFollowsWidth.
    PixelX->OnChange = TNotifyEvent(this, &TSizeDialog::PixelXChange);
    PixelY->OnChange = TNotifyEvent(this, &TSizeDialog::PixelYChange);
    ProzX->OnChange = TNotifyEvent(this, &TSizeDialog::ProzXChange);
    ProzY->OnChange = TNotifyEvent(this, &TSizeDialog::ProzYChange);
    RatioBox->OnClick = TNotifyEvent(this, &TSizeDialog::RatioBoxClick);
    DpiXEditA->OnChangingEx = TUDChangingEx(this, &TSizeDialog::DpiXEditAChangingEx);
    DpiYEditA->OnChangingEx = TUDChangingEx(this, &TSizeDialog::DpiYEditAChangingEx);
    OnShow = TNotifyEvent(this, &TSizeDialog::FormShow);
    OnClose = TCloseEvent(this, &TSizeDialog::FormClose);
    m_ok = button(this, "OKBtn", 49860, 53, &TSizeDialog::okClicked);
    m_cancel = button(this, "CancelBtn", 49185, 149, &TSizeDialog::cancelClicked);
}

// Deletes the controls made without an owner. The resolution edits were given the dialog as owner
// and are freed with it.
TSizeDialog::~TSizeDialog()
{
    delete m_ok;
    delete m_cancel;
}

int TSizeDialog::interpolation() const
{
    return InterpolationGroup->GetItemIndex();
}

// Sets new equal to old, which drops any earlier input and makes both percentages 100 for a size
// above 0. The old size is the base of all later percent and ratio calculations.
void TSizeDialog::setSize(int width, int height)
{
    m_oldWidth = m_newWidth = float(width);
    m_oldHeight = m_newHeight = float(height);
    refresh();
}

// A text the dialog writes itself: its modified flag stays clear, so it
// starts no handler.
void TSizeDialog::show(TEdit* edit, long long value)
{
    // Cleared before the text is set, because that may fire OnChange at once and the handlers
    // return when the flag is clear.
    edit->SetModified(false);
    edit->SetText(std::to_string(value).c_str());
    edit->SetModified(false);
}

// Writes the whole state into the controls. Percentages are cut, not rounded: 333 of 800 pixels is
// 41.625 and shows as 41. An old size of 0 shows 0 instead of dividing by it. The up-downs take
// their position from the edits, so both show the same number.
void TSizeDialog::refresh()
{
    show(PixelX, (long long)(m_newWidth));
    show(PixelY, (long long)(m_newHeight));
    show(ProzX, m_oldWidth > 0 ? (long long)(double(m_newWidth) * 100 / m_oldWidth) : 0);
    show(ProzY, m_oldHeight > 0 ? (long long)(double(m_newHeight) * 100 / m_oldHeight) : 0);
    DpiXEdit->SetPosition(resolutionX);
    DpiYEdit->SetPosition(resolutionY);
    DpiXEditA->SetPosition(DpiXEdit->GetPosition());
    DpiYEditA->SetPosition(DpiYEdit->GetPosition());
}

// Derives the height from the new width and the old proportions, rounded to the nearest pixel.
// From 800 x 600, a new width of 401 gives 401 / 1.3333 = 300.75, which becomes 301. The percent
// text is copied from ProzX instead of computed, so rounding cannot make the two percentages
// differ.
void TSizeDialog::heightFollowsWidth()
{
    if (m_oldHeight <= 0)
        return;
    const double ratio = double(m_oldWidth) / double(m_oldHeight);
    m_newHeight = float(std::trunc(double(m_newWidth) / ratio + 0.5));
    show(PixelY, (long long)(m_newHeight));
    ProzY->SetModified(false);
    ProzY->SetText(ProzX->GetText());
    ProzY->SetModified(false);
}

// The mirror of heightFollowsWidth with the height leading: from 800 x 600, a new height of 301
// gives 301 / 0.75 = 401.33, which becomes 401.
void TSizeDialog::widthFollowsHeight()
{
    if (m_oldWidth <= 0)
        return;
    const double ratio = double(m_oldHeight) / double(m_oldWidth);
    m_newWidth = float(std::trunc(double(m_newHeight) / ratio + 0.5));
    show(PixelX, (long long)(m_newWidth));
    ProzX->SetModified(false);
    ProzX->SetText(ProzY->GetText());
    ProzX->SetModified(false);
}

void TSizeDialog::PixelXChange(TObject*)
{
    int v = 0;
    // A clear modified flag means the dialog wrote the text itself. If no value could be read, the
    // size stays as it is and the user's text is left alone.
    if (!PixelX->GetModified() || !readClampedInt(PixelX, kMin, kMax, int(m_newWidth), v))
        return;
    m_newWidth = float(v);
    if (m_oldWidth > 0)
        show(ProzX, (long long)(std::trunc(double(m_newWidth) * 100) / m_oldWidth));
    // Runs after the percent field is written, since heightFollowsWidth copies its text. With 800
    // x 600 and 400 typed, ProzX shows 50, then PixelY 300 and ProzY 50.
    if (RatioBox->GetChecked())
        heightFollowsWidth();
}

void TSizeDialog::PixelYChange(TObject*)
{
    int v = 0;
    if (!PixelY->GetModified() || !readClampedInt(PixelY, kMin, kMax, int(m_newHeight), v))
        return;
    m_newHeight = float(v);
    if (m_oldHeight > 0)
        show(ProzY, (long long)(double(m_newHeight) * 100 / m_oldHeight));
    if (RatioBox->GetChecked())
        widthFollowsHeight();
}

void TSizeDialog::ProzXChange(TObject*)
{
    // The percentage the present width stands for, computed the way refresh shows it, is handed to
    // the read as the current value.
    const int before = m_oldWidth > 0 ? int(double(m_newWidth) * 100 / m_oldWidth) : 0;
    int v = 0;
    if (!ProzX->GetModified() || !readClampedInt(ProzX, kMin, kMax, before, v))
        return;
    // The width is at least 1 pixel: 1 percent of 50 is 0.5 and is raised to 1. Fractions are
    // kept, so 50 percent of 333 is stored as 166.5, while the field and newWidth() give 166.
    m_newWidth = std::max(1.0f, float(double(v) * m_oldWidth * 0.01));
    show(PixelX, (long long)(m_newWidth));
    if (RatioBox->GetChecked())
        heightFollowsWidth();
}

void TSizeDialog::ProzYChange(TObject*)
{
    const int before = m_oldHeight > 0 ? int(double(m_newHeight) * 100 / m_oldHeight) : 0;
    int v = 0;
    if (!ProzY->GetModified() || !readClampedInt(ProzY, kMin, kMax, before, v))
        return;
    // As for the width: at least 1 pixel, with fractions kept for the ratio calculation.
    m_newHeight = std::max(1.0f, float(double(v) * m_oldHeight * 0.01));
    show(PixelY, (long long)(m_newHeight));
    if (RatioBox->GetChecked())
        widthFollowsHeight();
}

// Checking the box makes the width lead: from 800 x 600 changed to 400 x 600, the height becomes
// 300. Unchecking changes no value.
void TSizeDialog::RatioBoxClick(TObject*)
{
    if (RatioBox->GetChecked())
        heightFollowsWidth();
}

void TSizeDialog::DpiXEditChange(TObject*)
{
    // Takes input by the user, not positions set by dpiEdit or refresh.
    if (DpiXEdit->GetModified())
        resolutionX = DpiXEdit->GetPosition();
}

void TSizeDialog::DpiYEditChange(TObject*)
{
    if (DpiYEdit->GetModified())
        resolutionY = DpiYEdit->GetPosition();
}

// Called with the proposed value before the up-down takes it. A value outside 1 to 10000 is
// refused; an accepted one is stored here, because DpiXEditChange ignores text that is not marked
// as modified.
void TSizeDialog::DpiXEditAChangingEx(TObject*, bool& allow, short value, TUpDownDirection)
{
    allow = value >= 1 && value <= 10000;
    if (allow)
        resolutionX = value;
}

void TSizeDialog::DpiYEditAChangingEx(TObject*, bool& allow, short value, TUpDownDirection)
{
    allow = value >= 1 && value <= 10000;
    if (allow)
        resolutionY = value;
}

// The caller may write resolutionX and resolutionY after construction, so the fields are filled
// again when the dialog appears.
void TSizeDialog::FormShow(TObject*)
{
    refresh();
}

// After OK keeps just the two switches. Size and resolutions belong to the picture and come from
// the caller each time.
void TSizeDialog::FormClose(TObject*, TCloseAction&)
{
    if (GetModalResult() != mrOk)
        return;
    remembered().ratio = RatioBox->GetChecked();
    remembered().interpolation = InterpolationGroup->GetItemIndex();
}

void TSizeDialog::okClicked(GcButton*) { SetModalResult(mrOk); }
void TSizeDialog::cancelClicked(GcButton*) { SetModalResult(mrCancel); }
