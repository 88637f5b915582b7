#pragma once
// The one-line edit dialog: a label, an edit field of at most 48 characters
// that has the focus, and OK and Abbrechen, which end the modal run with 1
// and 2. The callers preset the text, show the dialog modally and read the
// text back after OK (names of objects, brushes, gradients and kernels).

#include "GString.h"
#include "SkinFormKinds.h"

class GcButton;
class TEdit;
class TLabel;

class TEditDlg : public DialogSkinForm {
    VCL_CLASS(TEditDlg, DialogSkinForm)

public:
    static constexpr int kMaxLength = 48;

    TEditDlg(TComponent* owner, const GString& labelText, const GString& caption);
    ~TEditDlg() override;

    void setText(const GString& text);
    // Empty when there is none.
    GString getText() const;

    TLabel* getLabel() const { return label; }
    TEdit* getEdit() const { return edit; }
    GcButton* getOkButton() const { return okButton; }
    GcButton* getCancelButton() const { return cancelButton; }

private:
    void okClicked(GcButton* button);
    void cancelClicked(GcButton* button);

    TLabel* label;
    TEdit* edit;
    GcButton* okButton = nullptr;
    GcButton* cancelButton = nullptr;
};
