/*
 * Lets the user edit one file's description in a modal memo dialog and writes the result to the
 * description store. describeEntry drives it: it fills the memo, runs the dialog, takes the text
 * out, destroys the dialog and goes on to the store only when the modal result is 1. The two
 * buttons do nothing but set that result, so the store is never touched while the dialog is open.
 * modalStep works the same memo and button handlers from text commands.
 */
#include "DescriptionDlg.h"

#include <string>

#include "CommDlgFile.h"
#include "DescriptION.h"
#include "FileDesc.h"
#include "GFunctor.h"
#include "GResString.h"
#include "GcButton.h"
#include "GcMessageBox.h"
#include "PlatShellFolder.h"
#include "VclForm.h"
#include "VclStdCtrls.h"

namespace {

// The controls take 281 x 169 from the top left; four pixels are left open
// to the right and below.
constexpr int kClientWidth = 285;
constexpr int kClientHeight = 173;

// "\r" and "\n" as the characters they stand for.
std::string unescaped(const std::string& text)
{
    std::string s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only these two pairs are decoded; a backslash before another character or at the very
        // end is copied as it is.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            s += text[++i] == 'r' ? '\r' : '\n';
            continue;
        }
        s += text[i];
    }
    return s;
}

// Keeps the printed memo text on one line and its closing quote recognisable: a quote inside the
// text comes out with a backslash before it.
std::string escaped(const std::string& text)
{
    std::string s;
    for (char c : text) {
        if (c == '\r')
            s += "\\r";
        else if (c == '\n')
            s += "\\n";
        else if (c == '"' || c == '\\')
            s += std::string("\\") + c;
        else
            s += c;
    }
    return s;
}

// Drops a single separating space, so further spaces count as text: "type  a" with length 4 gives
// " a". The step must be at least wordLength long, which the callers' prefix tests ensure.
std::string stepArgument(const std::string& step, std::size_t wordLength)
{
    std::string rest = step.substr(wordLength);
    if (!rest.empty() && rest.front() == ' ')
        rest.erase(0, 1);
    return rest;
}

// The button is made without an owner, so the dialog's destructor has to delete it.
GcButton* button(TDescriptionDialog* dialog, const char* name, int textId, int left, int width,
                 void (TDescriptionDialog::*handler)(GcButton*))
{
    auto* b = new GcButton(nullptr);
    b->setName(name);
    b->setText(LoadRStr(textId));
    b->setBounds(left, 144, width, 25);
    b->setOnClick(new GFunctor1_void<TDescriptionDialog, GcButton*>(dialog, handler));
    b->setNativeParent(dialog);
    return b;
}

}  // namespace

TDescriptionDialog::TDescriptionDialog(TComponent* owner) : DialogSkinForm(owner)
{
    SetBorderStyle(bsDialog);
    SetColor(clBtnFace);
    SkinForm::setSize(GSize(kClientWidth + getNonClientWidth(false), kClientHeight + getNonClientHeight(false)));
    centreOnMainWindow();
    SkinForm::setCaption(LoadRStr(49287));
    m_memo = new TMemo(this);
    m_memo->SetName("Memo");
    m_memo->SetParent(this);
    m_memo->SetBounds(4, 4, 277, 133);
    m_memo->SetScrollBars(ssVertical);
    // Enter is left to the form instead of starting a new line in the memo.
    m_memo->SetWantReturns(false);
    m_memo->SetText("");
    m_ok = button(this, "OkButton", 49860, 66, 75, &TDescriptionDialog::confirm);
    m_cancel = button(this, "CancelButton", 49185, 146, 73, &TDescriptionDialog::cancel);
}

TDescriptionDialog::~TDescriptionDialog()
{
    // The memo is not deleted here, because it was made with the dialog as its owner.
    delete m_ok;
    delete m_cancel;
}

void TDescriptionDialog::setText(const GString& text) { m_memo->SetText(text.c_str()); }

GString TDescriptionDialog::getText() { return GString(m_memo->GetText().c_str()); }

void TDescriptionDialog::selectAll() { m_memo->SelectAll(); }

void TDescriptionDialog::confirm(GcButton*) { SetModalResult(1); }

void TDescriptionDialog::cancel(GcButton*) { SetModalResult(2); }

bool TDescriptionDialog::modalStep(const GString& step)
{
    const std::string s = step.c_str();
    if (s == "print") {
        runModalStep("dump");
        const int start = m_memo->GetSelStart();
        // The selection is printed as start and end, not as start and length: start 2 with length
        // 3 gives "sel=2,5".
        plat::commonDialogOutput("memo \"" + escaped(m_memo->GetText().std()) + "\" sel=" + std::to_string(start) + "," +
                    std::to_string(start + m_memo->GetSelLength()));
        return true;
    }
    // The buttons' own callbacks, as their click reports it.
    if (s == "press OK" || s == "press Abbrechen") {
        if (s == "press OK")
            confirm(m_ok);
        else
            cancel(m_cancel);
        return true;
    }
    if (s.rfind("type ", 0) == 0) {
        m_memo->SetFocus();
        // The unsigned char keeps bytes above 127 from being sign-extended in WPARAM.
        for (unsigned char c : stepArgument(s, 4))
            SendMessageA(m_memo->GetHandle(), WM_CHAR, WPARAM(c), 0);
        return true;
    }
    if (s.rfind("paste ", 0) == 0) {
        m_memo->SetFocus();
        m_memo->SetSelText(unescaped(stepArgument(s, 5)).c_str());
        return true;
    }
    // The memo's own key step is the form's general one.
    if (s.rfind("key ", 0) == 0 && s.rfind("key Memo ", 0) != 0) {
        // "key X" becomes "key Memo X". Steps that already name the memo are excluded above, so
        // the prefix is not added twice.
        runModalStep("key Memo " + stepArgument(s, 3));
        return true;
    }
    return false;
}

bool describeEntry(TComponent* owner, FileDescBase* entry, DescriptION& descriptions)
{
    if (!entry)
        return false;
    auto* dialog = new TDescriptionDialog(owner);
    dialog->setText(entry->descriptionText());
    // With the old text selected, the first typed character replaces it.
    dialog->selectAll();
    const int result = dialog->showModal();
    // The text has to be taken before the dialog goes, as the memo goes with it.
    const GString text = dialog->getText();
    delete dialog;
    if (result != 1)
        return false;
    char path[MAX_PATH] = {0};
    // Shell items without a file system path cannot be described.
    if (!entry->absoluteIdList || !SHGetPathFromIDList(entry->absoluteIdList, path))
        return false;
    // A store that fails keeps the old file; the entry keeps what it showed.
    if (!descriptions.setDescription(path, text)) {
        showMessageBox(descriptions.errorText(), msgButtonsOk, msgIconError);
        return false;
    }
    // Read back instead of copying text, so the entry shows what the store now returns.
    entry->description = descriptions.getDescription(path);
    return true;
}
