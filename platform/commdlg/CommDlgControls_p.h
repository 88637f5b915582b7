#pragma once
// Inside the common dialogs: controls whose windows carry a dialog id, so
// that the modal script reaches them as it reaches a template dialog's items
// (Click presses a button or check box, Type sets a text; a combo box takes
// the text as the choice of the item that has it).

#include "PlatDialog.h"
#include "PlatWindow.h"
#include "VclStdCtrls.h"

namespace plat::commdlg {

template <class Base>
class TIdControl : public Base {
public:
    TIdControl(TComponent* owner, int id) : Base(owner), m_id(id) {}
    int id() const { return m_id; }

protected:
    void CreateWnd() override
    {
        Base::CreateWnd();
        SetWindowLongPtrA(this->GetHandle(), GWLP_ID, m_id);
    }

private:
    int m_id;
};

// A drop-down list whose window takes WM_SETTEXT as the user's choice of the
// item with that text (ASCII case ignored); the answer is FALSE when no item
// has it, and nothing changes.
class TIdComboBox : public TIdControl<TComboBox> {
public:
    using TIdControl<TComboBox>::TIdControl;

    void WndProc(TMessage& message) override;
    // The index of the item with that text, -1 for none.
    int indexOf(const std::string& text);
};

}  // namespace plat::commdlg
