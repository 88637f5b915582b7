/*
 * A small modal dialog whose label and edit field come from a form builder, while its two buttons
 * are made by hand. The builder is registered under the name that the constructor passes to its
 * base class; the constructor then looks the controls up by name, sizes and places everything and
 * gives the edit field the focus. A click on a button only sets the modal result; the text stays
 * in the edit field for the caller to fetch.
 */
#include "TEditDlg.h"

#include "GResString.h"
#include "GcButton.h"
#include "VclForm.h"
#include "VclStdCtrls.h"

namespace {

constexpr int kStringOk = 49860;
constexpr int kStringCancel = 49185;
constexpr int kClientWidth = 205;
constexpr int kClientHeight = 85;

// The form resource "TEDITDLG": a dialog border, the client area, the
// button face colour, the parent's font, no scaling, and the label and the
// edit field owned by the form.
void buildEditDlg(TCustomForm* form)
{
    form->SetBorderStyle(bsDialog);
    form->SetClientWidth(kClientWidth);
    form->SetClientHeight(kClientHeight);
    form->SetColor(clBtnFace);
    form->SetParentFont(true);
    form->SetScaled(false);
    // The constructor finds the controls by these names, so a change here must be made there too.
    auto* label = new TLabel(form);
    label->SetName("Label1");
    label->SetParent(form);
    auto* edit = new TEdit(form);
    edit->SetName("Edit1");
    edit->SetParent(form);
}

// A namespace-scope object: the registration happens during static initialisation, ahead of any
// dialog created once the program runs.
const TFormBuilderRegistration editDlgRegistration("TEDITDLG", buildEditDlg, nullptr);

GcButton* makeButton(TEditDlg* dialog, const char* name, int textId, int left, int width,
                     void (TEditDlg::*handler)(GcButton*))
{
    // Made without an owner, so the dialog's destructor has to delete it.
    auto* button = new GcButton(nullptr);
    button->setName(name);
    button->setText(LoadRStr(textId));
    button->setBounds(left, 56, width, 25);
    button->setOnClick(new GFunctor1_void<TEditDlg, GcButton*>(dialog, handler));
    button->setNativeParent(dialog);
    return button;
}

}  // namespace

TEditDlg::TEditDlg(TComponent* owner, const GString& labelText, const GString& caption)
    : DialogSkinForm(owner, "TEDITDLG"),
      label(Published<TLabel>(this, "Label1")),
      edit(Published<TEdit>(this, "Edit1"))
{
    // The client area is the skinned frame's: the frame came after the
    // resource set the size.
    setSize(GSize(kClientWidth + getNonClientWidth(false), kClientHeight + getNonClientHeight(false)));
    // Comes after setSize so that the final size is the one centred.
    centreOnMainWindow();
    setCaption(caption);
    label->SetBounds(8, 8, 57, 13);
    label->SetCaption(labelText.c_str());
    edit->SetBounds(8, 28, 191, 21);
    edit->SetMaxLength(kMaxLength);
    // OK spans 22 to 97 and Cancel 117 to 190 of the 205 wide client area; both end at 56 + 25 =
    // 81 of its 85 rows.
    okButton = makeButton(this, "OKBtn", kStringOk, 22, 75, &TEditDlg::okClicked);
    cancelButton = makeButton(this, "CancelBtn", kStringCancel, 117, 73, &TEditDlg::cancelClicked);
    setActiveControl(edit);
}

TEditDlg::~TEditDlg()
{
    // The buttons go while the dialog, their native parent, still exists; the label and the edit
    // field are left to the form that owns them.
    delete okButton;
    okButton = nullptr;
    delete cancelButton;
    cancelButton = nullptr;
}

void TEditDlg::setText(const GString& text)
{
    edit->SetText(text.c_str());
}

GString TEditDlg::getText() const
{
    return GString(edit->GetText().c_str());
}

void TEditDlg::okClicked(GcButton*)
{
    SetModalResult(mrOk);
}

void TEditDlg::cancelClicked(GcButton*)
{
    SetModalResult(mrCancel);
}
