#pragma once
// The field in which the tree and the list view edit a label in place: an
// edit over the label that ends on Enter (the text is taken), on Escape
// (dropped) or when the focus leaves it (taken, as a click elsewhere means
// the user is done).

#include <functional>

#include "VclStdCtrls.h"

class TLabelEditor : public TEdit {
    VCL_CLASS(TLabelEditor, TEdit)

public:
    explicit TLabelEditor(TWinControl* view);

    // Shows the field over bounds (view client coordinates) with the text
    // selected and gives it the focus. done(accepted) runs once when the edit
    // ends, after the field is hidden.
    void Start(const TRect& bounds, const AnsiString& text, std::function<void(bool accepted)> done);
    // Ends a running edit; nothing when none runs.
    void Finish(bool accepted);
    // Ends a running edit unheard, leaving the focus alone: for a view
    // that is being destroyed.
    void Drop()
    {
        m_editing = false;
        m_done = nullptr;
    }
    bool Editing() const { return m_editing; }

protected:
    void Dispatch(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void DoExit() override;

private:
    TWinControl* m_view;
    std::function<void(bool)> m_done;
    bool m_editing = false;
};
