#pragma once
// The dialog of the vignette, grow and shrink commands: one whole number of
// pixels in a group box whose text the caller sets, OK and Abbrechen.

#include "SkinFormKinds.h"

class GcButton;
class GcNumEdit;
class TGroupBox;
class TLabel;

class TVignetteDialog : public DialogSkinForm {
    VCL_CLASS(TVignetteDialog, DialogSkinForm)

public:
    explicit TVignetteDialog(TComponent* owner);
    ~TVignetteDialog() override;

    // Clamped to 0..maximum.
    void setValue(int value);
    // The edit's value cut to a whole number, kept in 0..maximum.
    int getValue() const;
    // The upper bound (63 at the start); the value shown stays as it is.
    void setMaximum(int maximum);
    int maximum() const { return m_maximum; }
    TGroupBox* groupBox() const { return GroupBox; }
    GcNumEdit* valueEdit() const { return ValueEdit; }

    TGroupBox* GroupBox;
    TLabel* Label2;
    GcNumEdit* ValueEdit = nullptr;
    GcButton* OkButton = nullptr;
    GcButton* CancelButton = nullptr;

    // "value TEXT": the text typed into the edit; "print": the layout.
    bool modalStep(const GString& step) override;

private:
    void okClicked(GcButton* button);
    void cancelClicked(GcButton* button);

    int m_maximum = 63;
};
