/*
 * Builds a small modal form in two stages and exchanges one whole number with its caller. A
 * builder registered under a resource name makes the group box and label; the constructor then
 * looks these up by name and adds the skinned edit and buttons itself. The caller sets the bound
 * and value, runs the dialog and reads the value back, while the buttons only set the modal
 * result.
 */
#include "VignetteDlg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "GFunctor.h"
#include "GcButton.h"
#include "GcEdit.h"
#include "VclForm.h"
#include "VclStdCtrls.h"

namespace {

constexpr int kClientWidth = 166;
constexpr int kClientHeight = 112;

// The form resource "TVIGNETTEDIALOG": a dialog border, the group box with
// its label.
void buildVignetteDialog(TCustomForm* form)
{
    form->SetBorderStyle(bsDialog);
    form->SetClientWidth(kClientWidth);
    form->SetClientHeight(kClientHeight);
    form->SetColor(clBtnFace);
    form->GetFont()->SetName("MS Sans Serif");
    form->SetScaled(false);
    auto* group = new TGroupBox(form);
    group->SetName("GroupBox");
    group->SetParent(form);
    group->SetBounds(4, 0, 157, 73);
    auto* label = new TLabel(form);
    label->SetName("Label2");
    label->SetParent(group);
    label->SetLeft(48);
    label->SetTop(28);
    label->SetAlignment(taRightJustify);
    label->SetCaption("Pixel");
}

// Runs during static initialization, so the builder is known before a constructor asks for this
// resource name; the two strings have to match.
const TFormBuilderRegistration vignetteDialogRegistration("TVIGNETTEDIALOG", buildVignetteDialog, nullptr);

GcButton* button(TVignetteDialog* dialog, const char* name, const char* text, int left,
                 void (TVignetteDialog::*handler)(GcButton*))
{
    auto* b = new GcButton(nullptr);
    b->setName(name);
    b->setText(text);
    b->setBounds(left, 80, 73, 25);
    b->setOnClick(new GFunctor1_void<TVignetteDialog, GcButton*>(dialog, handler));
    b->setNativeParent(dialog);
    return b;
}

}  // namespace

TVignetteDialog::TVignetteDialog(TComponent* owner)
    : DialogSkinForm(owner, "TVIGNETTEDIALOG"),
      GroupBox(Published<TGroupBox>(this, "GroupBox")),
      Label2(Published<TLabel>(this, "Label2"))
{
    // The size set here is the outer one, so the frame's share is added to keep the client area at
    // 166 by 112.
    SkinForm::setSize(GSize(kClientWidth + getNonClientWidth(false), kClientHeight + getNonClientHeight(false)));
    centreOnMainWindow();
    setCaption("Vignette");
    ValueEdit = new GcNumEdit(nullptr);
    ValueEdit->setName("ValueEdit");
    ValueEdit->setBounds(80, 24, 35, 23);
    ValueEdit->setRange(0, m_maximum);
    ValueEdit->setStep(1);
    ValueEdit->setValue(0);
    ValueEdit->setNativeParent(GroupBox);
    OkButton = button(this, "OkButton", "OK", 7, &TVignetteDialog::okClicked);
    CancelButton = button(this, "CancelButton", "Abbrechen", 87, &TVignetteDialog::cancelClicked);
}

TVignetteDialog::~TVignetteDialog()
{
    // These three were created with a null owner, so they are deleted here; the group box and the
    // label belong to the form that was passed to them as owner.
    delete OkButton;
    delete CancelButton;
    delete ValueEdit;
}

void TVignetteDialog::setValue(int value)
{
    // std::clamp needs its upper bound not below its lower one, so a negative maximum counts as 0
    // and the result is then 0.
    ValueEdit->setValue(std::clamp(value, 0, std::max(m_maximum, 0)));
}

int TVignetteDialog::getValue() const
{
    // A lowered maximum leaves the value shown, so the value is kept to the
    // bound here.
    const double value = std::trunc(ValueEdit->getValue());
    // With a maximum of 10, an edit showing 7.9 gives 7 and one showing 63 gives 10.
    return std::clamp(int(value), 0, std::max(m_maximum, 0));
}

void TVignetteDialog::setMaximum(int maximum)
{
    m_maximum = maximum;
    ValueEdit->setRange(0, maximum);
}

bool TVignetteDialog::modalStep(const GString& step)
{
    const std::string s = step.c_str();
    if (s == "print") {
        runModalStep("dump");
        return true;
    }
    // rfind from position 0 can match only at the start, so this is a prefix test.
    if (s.rfind("value ", 0) != 0)
        return false;
    std::string text = s.substr(6);
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    TEdit* edit = ValueEdit->getVclEdit();
    edit->SetFocus();
    edit->SelectAll();
    edit->SetText(text.c_str());
    // The caret goes behind the text the edit really holds, which is read back instead of taken
    // from the string passed in.
    edit->SetSelStart(int(edit->GetText().std().size()));
    return true;
}

void TVignetteDialog::okClicked(GcButton*) { SetModalResult(mrOk); }
void TVignetteDialog::cancelClicked(GcButton*) { SetModalResult(mrCancel); }
