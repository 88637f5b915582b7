/*
 * Builds a skinned dialog in two layers and keeps its confirmed values in one static record for
 * the next opening. The registered builder makes the VCL group boxes, labels and size list; the
 * constructor then fetches these by name, fills in the texts and adds the skinned buttons, number
 * edits and colour chooser. Choosing a list item writes its size into the two edits. Closing with
 * OK copies the accessors' results into the record, while any other result leaves it as it was.
 */
#include "NewDlg.h"

#include "ColorChooser.h"
#include "DisplayGamma.h"
#include "GFunctor.h"
#include "GResString.h"
#include "GcButton.h"
#include "GcEdit.h"
#include "GcEnv.h"
#include "VclForm.h"
#include "VclStdCtrls.h"

namespace {

constexpr int kClientWidth = 254;
constexpr int kClientHeight = 283;

// The initialisers are the values of a program start; index 5 is the 800 x 600 row of kSizes, so
// it has to agree with width and height here.
struct Remembered {
    int index = 5;
    int width = 800;
    int height = 600;
    int resolutionX = 72;
    int resolutionY = 72;
    uint32_t paper = 0x00FFFFFF;
};

// The function's static lives from the first call to the end of the program, so every dialog
// object shares the one record.
Remembered& remembered()
{
    static Remembered values;
    return values;
}

// The row number is also the item index in StandardBox, because buildNewDialog adds the items in
// this order. Inserting or moving a row changes what a remembered index means.
const int kSizes[TNewDialog::kStandardSizes][2] = {{32, 32},   {64, 64},   {120, 100},  {320, 200},  {640, 480},
                                                   {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};

// The label belongs to the parent's owner, which is the form for a group box made by group(). That
// way the form frees it and the constructor can find it by name.
TLabel* label(TWinControl* parent, const char* name, int left, int top, bool right = false)
{
    auto* l = new TLabel(parent->GetOwner());
    l->SetName(name);
    l->SetParent(parent);
    l->SetLeft(left);
    l->SetTop(top);
    if (right)
        l->SetAlignment(taRightJustify);
    return l;
}

TGroupBox* group(TCustomForm* form, const char* name, int left, int top, int width, int height)
{
    auto* g = new TGroupBox(form);
    g->SetName(name);
    g->SetParent(form);
    g->SetBounds(left, top, width, height);
    return g;
}

// The form resource "TNEWDIALOG": a dialog border, the client area, the
// two group boxes with their labels and the standard-size list.
void buildNewDialog(TCustomForm* form)
{
    form->SetBorderStyle(bsDialog);
    form->SetClientWidth(kClientWidth);
    form->SetClientHeight(kClientHeight);
    form->SetColor(clBtnFace);
    form->GetFont()->SetName("MS Sans Serif");
    form->SetScaled(false);
    TGroupBox* size = group(form, "GroupBox1", 4, 4, 245, 149);
    label(size, "Label7", 24, 26, true);
    auto* box = new TComboBox(form);
    box->SetName("StandardBox");
    box->SetParent(size);
    box->SetStyle(csDropDownList);
    box->SetBounds(104, 24, 93, 21);
    // The item texts come from the same table that standardSize reads, so list and sizes cannot
    // disagree.
    for (const auto& s : kSizes)
        box->GetItems()->Add((std::to_string(s[0]) + " x " + std::to_string(s[1])).c_str());
    label(size, "Label8", 204, 26);
    label(size, "Label2", 67, 54, true);
    label(size, "Label6", 156, 56);
    label(size, "Label3", 68, 82, true);
    label(size, "Label9", 156, 82);
    label(size, "Label1", 48, 124, true);
    TGroupBox* res = group(form, "ResBox", 4, 160, 245, 89);
    label(res, "Label4", 88, 24);
    label(res, "Label5", 88, 56);
}

// The constructor passes this same name to DialogSkinForm; the two strings must match for the
// builder to be found.
const TFormBuilderRegistration newDialogRegistration("TNEWDIALOG", buildNewDialog, nullptr);

// The edit gets no owner, so the dialog's destructor has to delete it. The range is set before the
// value, and its lower end is 1 for sizes and resolutions alike.
GcNumEdit* numEdit(const char* name, TWinControl* parent, int left, int top, double maximum, int value)
{
    auto* edit = new GcNumEdit(nullptr);
    edit->setName(name);
    edit->setBounds(left, top, 47, 23);
    edit->setRange(1, maximum);
    edit->setValue(value);
    edit->setStep(1);
    edit->setNativeParent(parent);
    return edit;
}

GString colon(int id)
{
    return LoadRStr(id) + ":";
}

}  // namespace

// An index outside the table leaves width and height untouched, so the caller's own values stay in
// force. Index 6 gives 1024 x 768.
void TNewDialog::standardSize(int index, int& width, int& height)
{
    if (index < 0 || index >= kStandardSizes)
        return;
    width = kSizes[index][0];
    height = kSizes[index][1];
}

void TNewDialog::resetRemembered()
{
    remembered() = Remembered();
}

// The mask keeps the 24 colour bits and drops the top byte.
void TNewDialog::rememberPaperColor(uint32_t color)
{
    remembered().paper = color & 0x00FFFFFF;
}

TNewDialog::TNewDialog(TComponent* owner)
    : DialogSkinForm(owner, "TNEWDIALOG"),
      GroupBox1(Published<TGroupBox>(this, "GroupBox1")),
      StandardBox(Published<TComboBox>(this, "StandardBox")),
      ResBox(Published<TGroupBox>(this, "ResBox"))
{
    // The constants describe the client area, so the skin frame's width and height are added to
    // get the outer size. Centring comes after, as it depends on that size.
    setSize(GSize(kClientWidth + getNonClientWidth(false), kClientHeight + getNonClientHeight(false)));
    centreOnMainWindow();
    const Remembered& r = remembered();
    // 2
    StandardBox->SetItemIndex(r.index);
    // 3
    setCaption(LoadRStr(49804));
    GroupBox1->SetCaption(LoadRStr(49318).c_str());
    ResBox->SetCaption(LoadRStr(49242).c_str());
    const struct {
        const char* name;
        GString text;
    } texts[] = {{"Label7", colon(50043)},       {"Label8", LoadRStr(50284)}, {"Label2", colon(49341)},
                 {"Label6", LoadRStr(50284)},    {"Label3", colon(49579)},    {"Label9", LoadRStr(50284)},
                 {"Label1", colon(49878)},       {"Label4", LoadRStr(49389)}, {"Label5", LoadRStr(49391)}};
    for (const auto& t : texts)
        Published<TLabel>(this, t.name)->SetCaption(t.text.c_str());
    // Attached after the remembered item was selected: the handler writes to m_width and m_height,
    // which are created further down in step 6.
    StandardBox->OnChange = TNotifyEvent(this, &TNewDialog::StandardBoxChange);
    OnClose = TCloseEvent(this, &TNewDialog::FormClose);
    // 4
    m_ok = new GcButton(nullptr);
    m_ok->setName("OKBtn");
    m_ok->setText(LoadRStr(49860));
    m_ok->setBounds(46, 256, 73, 25);
    // The skinned buttons report through functors instead of VCL events; each functor calls a
    // member of this dialog.
    m_ok->setOnClick(new GFunctor1_void<TNewDialog, GcButton*>(this, &TNewDialog::okClicked));
    m_ok->setNativeParent(this);
    m_cancel = new GcButton(nullptr);
    m_cancel->setName("CancelBtn");
    m_cancel->setText(LoadRStr(49185));
    m_cancel->setBounds(138, 256, 73, 25);
    m_cancel->setOnClick(new GFunctor1_void<TNewDialog, GcButton*>(this, &TNewDialog::cancelClicked));
    m_cancel->setNativeParent(this);
    // 5: the chooser shows the remembered colour as the monitor shows it.
    GSkin* skin = gcEnv().skinByName ? gcEnv().skinByName("ToolsTbButtons.skin") : nullptr;
    m_chooser = new CtColorChooser(nullptr, skin);
    m_chooser->setName("PaperColor");
    m_chooser->setPosition(120, 120);
    // The corrected colour is for display. It is not the value paperColor returns while m_picked
    // is false.
    m_chooser->setColor(GH::gammaCorrect(r.paper, GH::displayGammaTables));
    m_chooser->setOnChange(new GFunctor1_void<TNewDialog, CtColorChooser*>(this, &TNewDialog::colourPicked));
    m_chooser->setNativeParent(GroupBox1);
    // 6
    m_width = numEdit("WidthEdit", GroupBox1, 104, 52, 32000, r.width);
    m_height = numEdit("HeightEdit", GroupBox1, 104, 80, 32000, r.height);
    m_resX = numEdit("ResXEdit", ResBox, 36, 20, 10000, r.resolutionX);
    m_resY = numEdit("ResYEdit", ResBox, 36, 52, 10000, r.resolutionY);
}

// These controls were created with a null owner, so the form does not free them. The group boxes,
// labels and list belong to the form and must not be deleted here.
TNewDialog::~TNewDialog()
{
    for (GcComponent* c : std::initializer_list<GcComponent*>{m_ok, m_cancel, m_chooser, m_width, m_height, m_resX, m_resY})
        delete c;
}

int TNewDialog::width() const { return m_width->getIntValue(); }
int TNewDialog::height() const { return m_height->getIntValue(); }
int TNewDialog::resolutionX() const { return m_resX->getIntValue(); }
int TNewDialog::resolutionY() const { return m_resY->getIntValue(); }

uint32_t TNewDialog::paperColor() const
{
    // Unless the user picked one, the remembered colour as it was chosen,
    // not the corrected one the chooser shows: else the paper would drift
    // lighter at every opening with monitor gamma on.
    return m_picked ? m_chooser->color() & 0x00FFFFFF : remembered().paper;
}

void TNewDialog::StandardBoxChange(TObject*)
{
    int w = 0, h = 0;
    const int index = StandardBox->GetItemIndex();
    // Without this check an unselected list, with index -1, would put the zeros of w and h into
    // the edits.
    if (index < 0 || index >= kStandardSizes)
        return;
    standardSize(index, w, h);
    m_width->setValue(w);
    m_height->setValue(h);
}

// Runs on every close, but stores values for OK alone. The list index is kept apart from the size:
// typing a width of 801 does not move the list, so both come back as they were left. If no colour
// was picked, paperColor returns the remembered one and the last assignment changes nothing.
void TNewDialog::FormClose(TObject*, TCloseAction&)
{
    if (GetModalResult() != mrOk)
        return;
    Remembered& r = remembered();
    r.index = StandardBox->GetItemIndex();
    r.width = width();
    r.height = height();
    r.resolutionX = resolutionX();
    r.resolutionY = resolutionY();
    r.paper = paperColor();
}

// The modal result ends the modal run, and FormClose tests it to decide whether to remember the
// values.
void TNewDialog::okClicked(GcButton*) { SetModalResult(mrOk); }
void TNewDialog::cancelClicked(GcButton*) { SetModalResult(mrCancel); }
// The flag stays set for the life of the dialog, so from the first pick on paperColor reads the
// chooser instead of the record.
void TNewDialog::colourPicked(CtColorChooser*) { m_picked = true; }
