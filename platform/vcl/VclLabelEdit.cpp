/*
 * An edit field that stays hidden inside its view and is reused for one edit after another. Start
 * stores the callback and shows the field; Enter, Escape and loss of focus all lead to Finish,
 * which hides it and hands the outcome to the callback. m_editing makes the end happen once,
 * whichever of these comes first.
 */
#include "VclLabelEdit_p.h"

TLabelEditor::TLabelEditor(TWinControl* view) : TEdit(view), m_view(view)
{
    SetVisible(false);
    SetTabStop(false);
    SetParent(view);
}

void TLabelEditor::Start(const TRect& bounds, const AnsiString& text, std::function<void(bool)> done)
{
    Finish(false);
    GetFont()->Assign(m_view->GetFont());
    SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    SetText(text);
    m_done = std::move(done);
    m_editing = true;
    SetVisible(true);
    BringToFront();
    SetFocus();
    SelectAll();
}

void TLabelEditor::Finish(bool accepted)
{
    if (!m_editing)
        return;
    // Cleared first: hiding moves the focus, whose exit would end it again.
    m_editing = false;
    // Moved to a local so that the callback may call Start, which sets a new m_done, without
    // replacing the function that is still running.
    std::function<void(bool)> done = std::move(m_done);
    m_done = nullptr;
    const bool hadFocus = Focused();
    SetVisible(false);
    if (hadFocus && m_view->CanFocus())
        m_view->SetFocus();
    if (done)
        done(accepted);
}

void TLabelEditor::Dispatch(TMessage& m)
{
    if (m.Msg == WM_GETDLGCODE) {
        // Enter and Escape end the edit instead of pressing a form's buttons.
        TEdit::Dispatch(m);
        m.Result |= DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    TEdit::Dispatch(m);
}

void TLabelEditor::KeyDown(WORD& key, TShiftState shift)
{
    TEdit::KeyDown(key, shift);
    if (key == VK_RETURN || key == VK_ESCAPE) {
        const bool accepted = key == VK_RETURN;
        key = 0;
        Finish(accepted);
    }
}

void TLabelEditor::KeyPress(char& key)
{
    TEdit::KeyPress(key);
    if (key == '\r' || key == 27)
        key = 0;
}

void TLabelEditor::DoExit()
{
    TEdit::DoExit();
    Finish(true);
}
