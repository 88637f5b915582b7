#pragma once
// The dialog in which the user edits the description of one file of the
// image browser, and the browser's use of it.

#include "SkinFormKinds.h"

class DescriptION;
class FileDescBase;
class GcButton;
class TMemo;

class TDescriptionDialog : public DialogSkinForm {
    VCL_CLASS(TDescriptionDialog, DialogSkinForm)

public:
    explicit TDescriptionDialog(TComponent* owner);
    ~TDescriptionDialog() override;

    // Puts the text into the memo; the title stays.
    void setText(const GString& text);
    GString getText();
    void selectAll();
    TMemo* memo() const { return m_memo; }

    void confirm(GcButton* button);
    void cancel(GcButton* button);

    // "type TEXT" at the caret, "paste TEXT" (\r and \n as CR and LF),
    // "key KEYS" in the memo, "print" the layout and the memo's text.
    bool modalStep(const GString& step) override;

private:
    TMemo* m_memo = nullptr;
    GcButton* m_ok = nullptr;
    GcButton* m_cancel = nullptr;
};

// "Beschreiben...": the entry's description edited in the dialog (owned by
// owner) and, after OK, stored for the entry's file and read back into it.
// True when the entry changed. A store that fails shows descriptions'
// error text and leaves the entry as it was.
bool describeEntry(TComponent* owner, FileDescBase* entry, DescriptION& descriptions);
